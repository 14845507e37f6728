#pragma once
// A small RAII layer over the SQLite C API: one connection, prepared statements with
// named parameters, and columns read by name.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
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
  // Rows this connection has inserted, updated or deleted since it opened.
  std::int64_t TotalChanges() const;
  bool InTransaction() const;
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

  // Texts are copied by SQLite unless copyTexts is false, which the caller may pass only when
  // the values outlive the statement's use (it is run and reset before they go).
  void Bind(std::string_view name, const Value& value, bool copyTexts = true);
  void BindAll(const Params& params, bool copyTexts = true);

  // Makes the statement ready to run again with no parameters bound.
  void Reset() noexcept;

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
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  using NameIndex = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

  int ParameterIndex(std::string_view name) const;  // throws when the statement has no such parameter
  void BindAt(int index, const Value& value, bool copyTexts);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  mutable NameIndex columns_;
  // For each place in the parameters last bound: its name, copied, and the index SQLite gave it (0: none yet).
  std::vector<std::pair<std::string, int>> placeIndexes_;

  friend class StatementCache;
};

// Prepared statements kept by their SQL text, so a statement run again is not compiled
// again. Each is lent out for one use and reset when given back; a text asked for while
// its statement is still out gets a statement of its own for that use.
class StatementCache {
 public:
  explicit StatementCache(Connection& connection) : connection_(connection) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Statement& operator*() const { return *statement_; }
    Statement* operator->() const { return statement_; }

   private:
    friend class StatementCache;
    struct Entry;
    Lease(Entry* entry, Statement* statement) : entry_(entry), statement_(statement) {}
    explicit Lease(std::unique_ptr<Statement> own) : own_(std::move(own)), statement_(own_.get()) {}

    Entry* entry_ = nullptr;
    std::unique_ptr<Statement> own_;
    Statement* statement_ = nullptr;
  };

  Lease Acquire(std::string_view sqlText);
  // Finalizes every kept statement; none may be out.
  void Clear() { entries_.clear(); }
  std::size_t Size() const { return entries_.size(); }

  // Texts built at run time would grow the cache without end; past this many, a new text is
  // prepared for its one use only.
  static constexpr std::size_t kMaxStatements = 256;

 private:
  Connection& connection_;
  std::unordered_map<std::string, std::unique_ptr<Lease::Entry>, Statement::NameHash, std::equal_to<>> entries_;
};

struct StatementCache::Lease::Entry {
  explicit Entry(Statement s) : statement(std::move(s)) {}
  Statement statement;
  bool inUse = false;
};

}  // namespace kodiva::sql
