#include "ledger/zidi_db.h"

#include <sqlite3.h>

#include <filesystem>

#include "ledger/schema.h"

namespace kodiva {

// Each write is its own transaction: it commits at once, so readers always see every
// committed change and the write-ahead log can be checkpointed; between writes no
// transaction stays open.

namespace {
sql::Statement Prepare(sql::Connection& connection, const std::string& sqlText, const sql::Params& params) {
  sql::Statement statement(connection, sqlText);
  statement.BindAll(params);
  return statement;
}

bool InTransaction(const sql::Connection& connection) { return sqlite3_get_autocommit(connection.Handle()) == 0; }
}  // namespace

void TZidiWrite::Execute(const std::string& sqlText, const sql::Params& params) {
  Prepare(connection_, sqlText, params).Run();
}

TZidiQuery TZidiWrite::Query(const std::string& sqlText, const sql::Params& params) {
  sql::Statement statement = Prepare(connection_, sqlText, params);
  bool hasRow = statement.Step();
  return TZidiQuery(std::move(statement), hasRow);
}

TZidiDB::TZidiDB(const std::string& databasePath) : databasePath_(databasePath) {
  std::filesystem::path folder = std::filesystem::absolute(databasePath).parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw sql::Error("Cannot create the data folder " + folder.string() + ": " + ec.message());
  connection_ = std::make_unique<sql::Connection>(databasePath);
  connection_->ExecIgnoringErrors(std::string(kConnectionSettingsSql));
  CreateSchema();
  EnsureProfile();
}

TZidiDB::~TZidiDB() {
  if (!connection_) return;
  if (InTransaction(*connection_)) connection_->ExecIgnoringErrors("COMMIT;");
  connection_->ExecIgnoringErrors(std::string(kClosingSql));
  connection_.reset();
}

void TZidiDB::CreateSchema() {
  WriteError error = WriteAll([](TZidiWrite& write) {
    for (std::string_view statement : kSchemaSql) write.Execute(std::string(statement));
  });
  if (error) throw sql::Error(*error);
}

TZidiQuery TZidiDB::NewQuery(const std::string& sqlText, const sql::Params& params) {
  try {
    sql::Statement statement = Prepare(*connection_, sqlText, params);
    bool hasRow = statement.Step();
    return TZidiQuery(std::move(statement), hasRow);
  } catch (const sql::Error&) {
    if (InTransaction(*connection_)) connection_->ExecIgnoringErrors("ROLLBACK;");
  }
  sql::Statement statement = Prepare(*connection_, sqlText, params);
  bool hasRow = statement.Step();
  return TZidiQuery(std::move(statement), hasRow);
}

WriteError TZidiDB::Write(const std::string& sqlText, const sql::Params& params) {
  return WriteAll([&](TZidiWrite& write) { write.Execute(sqlText, params); });
}

WriteError TZidiDB::WriteAll(const std::function<void(TZidiWrite&)>& body) {
  try {
    connection_->Exec("BEGIN IMMEDIATE;");
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  try {
    TZidiWrite write(*connection_);
    body(write);
    connection_->Exec("COMMIT;");
    return std::nullopt;
  } catch (const std::exception& error) {
    std::string message = error.what();
    if (InTransaction(*connection_)) connection_->ExecIgnoringErrors("ROLLBACK;");
    return message;
  }
}

}  // namespace kodiva
