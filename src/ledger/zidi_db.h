#pragma once
// TZidiDB: the ledger database. It owns the one SQLite connection, creates the schema,
// seeds the property profile, and offers the two access patterns every ledger operation
// uses: a read query, and a write that commits on success and rolls back on failure.
//
// Not safe for concurrent use: the API serialises every ledger request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ledger/ledger_types.h"
#include "platform/sqlite.h"

namespace kodiva {

// A read query positioned on its first row.
class TZidiQuery {
 public:
  TZidiQuery(sql::Statement statement, bool hasRow) : statement_(std::move(statement)), hasRow_(hasRow) {}
  bool Eof() const { return !hasRow_; }
  void Next() { hasRow_ = statement_.Step(); }
  std::string Text(std::string_view column) const { return statement_.Text(column); }
  std::int64_t Int(std::string_view column) const { return statement_.Int(column); }
  double Real(std::string_view column) const { return statement_.Real(column); }
  bool IsNull(std::string_view column) const { return statement_.IsNull(column); }
  int ColumnIndex(std::string_view column) const { return statement_.ColumnIndex(column); }
  const sql::Statement& Row() const { return statement_; }

 private:
  sql::Statement statement_;
  bool hasRow_;
};

// The statements of one write, run inside its transaction.
class TZidiWrite {
 public:
  explicit TZidiWrite(sql::Connection& connection) : connection_(connection) {}
  void Execute(const std::string& sqlText, const sql::Params& params = {});
  TZidiQuery Query(const std::string& sqlText, const sql::Params& params = {});
  std::int64_t LastInsertRowId() const { return connection_.LastInsertRowId(); }

 private:
  sql::Connection& connection_;
};

// The outcome of a write: empty when it committed, else the database's message.
using WriteError = std::optional<std::string>;

class TZidiDB {
 public:
  explicit TZidiDB(const std::string& databasePath);
  ~TZidiDB();
  TZidiDB(const TZidiDB&) = delete;
  TZidiDB& operator=(const TZidiDB&) = delete;

  const std::string& DatabasePath() const { return databasePath_; }

  // Read pattern. A failed open is retried once before the error propagates.
  TZidiQuery NewQuery(const std::string& sqlText, const sql::Params& params = {});

  // Write pattern, one statement.
  WriteError Write(const std::string& sqlText, const sql::Params& params = {});
  // Write pattern, several statements in one transaction: all of them or none.
  WriteError WriteAll(const std::function<void(TZidiWrite&)>& body);
  // Direct write: the error propagates to the caller after the rollback.
  void WriteDirect(const std::string& sqlText);

  void CreateSchema();
  void EnsureProfile();

  // Property profile (profile.cpp).
  TPropertySettings LoadSettings();
  bool SaveSettings(const TPropertySettings& settings, std::string& errorMessage);
  static void ApplyPreset(const std::string& propertyType, TPropertySettings& settings);

 private:
  std::string databasePath_;
  std::unique_ptr<sql::Connection> connection_;
};

}  // namespace kodiva
