/*
 * Wraps SQLite handles in owning objects and turns its error codes into Error exceptions. A
 * Connection owns the database handle, and a Statement is prepared on it, bound, stepped and then
 * read column by column. StatementCache keeps prepared statements by their SQL text and lends them
 * out as a Lease, whose end resets the statement for the next user. A cache must therefore outlive
 * its leases.
 */
#include "platform/sqlite.h"

#include <sqlite3.h>

namespace kodiva::sql {

namespace {
// The message belongs to the connection's latest failed call, so this must run before another call
// on that connection.
[[noreturn]] void Throw(sqlite3* db) { throw Error(db ? sqlite3_errmsg(db) : "database is not open"); }
}  // namespace

Connection::Connection(const std::string& path) {
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still return a handle, which holds the message. The text is copied first,
    // then the handle is closed here, since the destructor does not run when a constructor throws.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw Error("Cannot open database " + path + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
}

// With statements still unfinalized, close_v2 puts off the real close until the last one is
// finalized.
Connection::~Connection() { sqlite3_close_v2(db_); }

void Connection::Exec(const std::string& sqlText) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sqlText.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    // SQLite allocated the message, so it is copied and freed before the throw.
    std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw Error(text);
  }
}

void Connection::ExecIgnoringErrors(const std::string& sqlText) noexcept {
  sqlite3_exec(db_, sqlText.c_str(), nullptr, nullptr, nullptr);
}

std::int64_t Connection::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Connection::TotalChanges() const { return sqlite3_total_changes64(db_); }

// Autocommit is off exactly while a BEGIN is in force.
bool Connection::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

Statement::Statement(Connection& connection, std::string_view sqlText) : db_(connection.Handle()) {
  // The length is passed because a string_view need not end in a zero byte. Only the first
  // statement in the text is compiled; blank text or a mere comment succeeds with a null stmt_,
  // hence the second test.
  if (sqlite3_prepare_v2(db_, sqlText.data(), static_cast<int>(sqlText.size()), &stmt_, nullptr) != SQLITE_OK)
    Throw(db_);
  if (!stmt_) throw Error("empty SQL statement");
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      columns_(std::move(other.columns_)),
      placeIndexes_(std::move(other.placeIndexes_)) {}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// "id" and ":id" both look up ":id". The buffer holds the colon and the closing zero, so a name
// without its colon may have at most 62 characters.
int Statement::ParameterIndex(std::string_view name) const {
  char key[64];
  std::size_t length = 0;
  if (!name.starts_with(':')) key[length++] = ':';
  if (length + name.size() >= sizeof key) throw Error("SQL parameter name too long: " + std::string(name));
  name.copy(key + length, name.size());
  key[length + name.size()] = '\0';
  int index = sqlite3_bind_parameter_index(stmt_, key);
  if (index == 0) throw Error("unknown SQL parameter " + std::string(key));
  return index;
}

// With copyTexts false SQLite keeps a pointer to the caller's text, which must stay alive and
// unchanged until it is rebound or the bindings are cleared.
void Statement::BindAt(int index, const Value& value, bool copyTexts) {
  int rc = std::visit(
      [&](const auto& v) -> int {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) return sqlite3_bind_null(stmt_, index);
        else if constexpr (std::is_same_v<T, std::int64_t>) return sqlite3_bind_int64(stmt_, index, v);
        else if constexpr (std::is_same_v<T, double>) return sqlite3_bind_double(stmt_, index, v);
        else
          return sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()),
                                   copyTexts ? SQLITE_TRANSIENT : SQLITE_STATIC);
      },
      value);
  if (rc != SQLITE_OK) Throw(db_);
}

void Statement::Bind(std::string_view name, const Value& value, bool copyTexts) {
  BindAt(ParameterIndex(name), value, copyTexts);
}

void Statement::Reset() noexcept {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bindings, so they are cleared separately; otherwise old values, or
  // pointers to a caller's text, would carry over.
  sqlite3_clear_bindings(stmt_);
}

void Statement::BindAll(const Params& params, bool copyTexts) {
  // A statement is nearly always given the same names in the same order, so the index found
  // for the name in each place is kept and used again while that place holds that name.
  if (placeIndexes_.size() < params.size()) placeIndexes_.resize(params.size());
  for (std::size_t place = 0; place < params.size(); ++place) {
    const auto& [name, value] = params[place];
    auto& [knownName, index] = placeIndexes_[place];
    // SQLite numbers parameters from 1, so 0 marks a place not yet filled. If ParameterIndex
    // throws, neither field has changed and the old pair still matches.
    if (index == 0 || knownName != name) {
      index = ParameterIndex(name);
      knownName = name;
    }
    BindAt(index, value, copyTexts);
  }
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Throw(db_);
}

void Statement::Run() {
  while (Step()) {
  }
}

int Statement::ColumnIndex(std::string_view name) const {
  // Filled at the first lookup by name, then reused for later rows.
  if (columns_.empty()) {
    int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) columns_.emplace(sqlite3_column_name(stmt_, i), i);
  }
  auto it = columns_.find(name);
  if (it == columns_.end()) throw Error("Field '" + std::string(name) + "' not found");
  return it->second;
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::Text(int column) const { return std::string(TextView(column)); }

// The view points into SQLite's memory and ends with the next Step or Reset; Text copies it. NULL
// also gives an empty view, so only IsNull tells them apart, and it should be asked first because
// reading as text may convert the value.
std::string_view Statement::TextView(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  // The byte count is taken after sqlite3_column_text, so it measures the converted UTF-8 text.
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Real(int column) const { return sqlite3_column_double(stmt_, column); }

StatementCache::Lease::Lease(Lease&& other) noexcept
    : entry_(std::exchange(other.entry_, nullptr)),
      own_(std::move(other.own_)),
      statement_(std::exchange(other.statement_, nullptr)) {}

// A moved-from lease has no entry and returns nothing, so each loan ends once.
StatementCache::Lease::~Lease() {
  if (!entry_) return;
  entry_->statement.Reset();
  entry_->inUse = false;
}

StatementCache::Lease StatementCache::Acquire(std::string_view sqlText) {
  auto it = entries_.find(sqlText);
  // The statement is prepared before the insertion, so SQL that fails to compile leaves no entry
  // behind.
  if (it == entries_.end() && entries_.size() < kMaxStatements)
    it = entries_.emplace(std::string(sqlText), std::make_unique<Lease::Entry>(Statement(connection_, sqlText))).first;
  // With the cache full, or the same SQL already lent out, the caller gets a private statement.
  // Sharing the lent one would disturb the rows its holder is still stepping through.
  if (it == entries_.end() || it->second->inUse) return Lease(std::make_unique<Statement>(connection_, sqlText));
  it->second->inUse = true;
  return Lease(it->second.get(), &it->second->statement);
}

}  // namespace kodiva::sql
