#pragma once
// A small RAII layer over the SQLite C API: one connection, prepared statements with
// named parameters, and columns read by name.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kodiva::sql {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value bound to a named parameter (":name").
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Param = std::pair<std::string_view, Value>;
using Params = std::vector<Param>;

class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements; throws Error with SQLite's message on failure.
  void Exec(const std::string& sqlText);
  // Runs statements whose outcome does not matter (settings, the closing checkpoint).
  void ExecIgnoringErrors(const std::string& sqlText) noexcept;

  std::int64_t LastInsertRowId() const;
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Connection& connection, std::string_view sqlText);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;

  void Bind(std::string_view name, const Value& value);
  void BindAll(const Params& params);

  // Advances to the next row; false at the end. Throws Error on failure.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();

  int ColumnIndex(std::string_view name) const;  // throws when the column is unknown
  bool IsNull(int column) const;
  std::string Text(int column) const;  // NULL reads as ""
  // The text without a copy; valid until the statement steps or reads the column again.
  std::string_view TextView(int column) const;
  std::int64_t Int(int column) const;
  double Real(int column) const;

  std::string Text(std::string_view name) const { return Text(ColumnIndex(name)); }
  std::int64_t Int(std::string_view name) const { return Int(ColumnIndex(name)); }
  double Real(std::string_view name) const { return Real(ColumnIndex(name)); }
  bool IsNull(std::string_view name) const { return IsNull(ColumnIndex(name)); }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  mutable std::unordered_map<std::string, int> columns_;
};

}  // namespace kodiva::sql
