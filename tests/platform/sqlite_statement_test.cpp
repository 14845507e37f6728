#include "platform/sqlite.h"

#include <gtest/gtest.h>

#include <string>

namespace kodiva::sql {
namespace {

// Named parameters are found whatever order they are bound in (and bound right when the same
// order comes again), a name used twice is one parameter, the colon is optional, a kept
// statement binds afresh after each use, and a name the statement lacks is refused.
TEST(SqliteStatementTest, NamedParametersBindInAnyOrderAndUnknownNamesAreRefused) {
  Connection connection(":memory:");
  connection.ExecIgnoringErrors("CREATE TABLE t (a TEXT, b INTEGER, c REAL, d TEXT);");
  StatementCache cache(connection);
  const char* insert = "INSERT INTO t (a, b, c, d) VALUES (:a, :b, :c, :a || :d);";
  const std::vector<Params> rows = {
      {{"a", std::string("x")}, {"b", std::int64_t{1}}, {"c", 1.5}, {"d", std::string("!")}},
      {{"d", std::string("?")}, {":c", 2.5}, {"b", std::int64_t{2}}, {":a", std::string("y")}},
      {{"c", 3.5}, {"a", std::string("z")}, {"d", nullptr}, {"b", std::int64_t{3}}},
      {{"c", 4.5}, {"a", std::string("w")}, {"d", std::string(".")}, {"b", std::int64_t{4}}},
  };
  for (const Params& row : rows) {
    StatementCache::Lease statement = cache.Acquire(insert);
    statement->BindAll(row);
    statement->Run();
  }
  EXPECT_EQ(cache.Size(), 1u);
  StatementCache::Lease read = cache.Acquire("SELECT group_concat(a || b || c || coalesce(d, '-'), ' ') AS all_rows FROM t;");
  ASSERT_TRUE(read->Step());
  EXPECT_EQ(read->Text("all_rows"), "x11.5x! y22.5y? z33.5- w44.5w.");

  // A change of schema makes SQLite prepare the kept statement again; its names still bind.
  connection.ExecIgnoringErrors("CREATE TABLE other (x); DROP TABLE other;");
  {
    StatementCache::Lease statement = cache.Acquire(insert);
    statement->BindAll(rows[0]);
    statement->Run();
  }

  Statement other(connection, "SELECT :known;");
  EXPECT_THROW(other.Bind("unknown", std::int64_t{1}), Error);
  EXPECT_THROW(other.Bind("know", std::int64_t{1}), Error);
  Statement positional(connection, "SELECT ?1;");
  EXPECT_THROW(positional.Bind("1", std::int64_t{1}), Error) << "a numbered parameter was taken for a name";
}

}  // namespace
}  // namespace kodiva::sql
