/*
 * Keeps releases, tickets and error reports in one SQLite connection that all request threads
 * share, with release files beside the database. Each public method that runs SQL takes the mutex
 * first, and file work on a release is done before that, so a large copy does not hold up other
 * requests. Values reach SQL as bound parameters, and rows come back as plain structs or JSON that
 * stay valid after the lock is released.
 */
#include "suite_server/suite_store.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

#include "common/versions.h"
#include "platform/atomic_file.h"
#include "platform/file_sha256.h"
#include "suite_server/schema.h"
#include "suite_server/utc_time.h"

namespace kodiva::suite_host {

namespace {

constexpr mode_t kReleaseFileMode = 0644;

// The rest of the class joins paths by plain concatenation and relies on this slash: "suite-data"
// becomes "suite-data/", which gives "suite-data/releases".
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Needs a statement that stands on a row and selects kReleaseColumns, because columns are looked
// up by name.
TRelease ReleaseFromRow(const sql::Statement& row) {
  TRelease release;
  release.appSlug = row.Text("app_slug");
  release.os = row.Text("os");
  release.version = row.Text("version");
  release.releaseNotes = row.Text("release_notes");
  release.fileName = row.Text("file_name");
  release.sha256 = row.Text("sha256");
  release.publishedAt = row.Text("published_at");
  release.sizeBytes = row.Int("size_bytes");
  return release;
}

// Creates the data, releases and vault folders and gives the database's path in them.
std::string PrepareDataFolder(const std::string& dataDir) {
  // The folders come first because SQLite creates a missing database file but not the folder it
  // lies in.
  std::filesystem::create_directories(dataDir + kReleasesFolder);
  std::filesystem::create_directories(dataDir + kVaultFolder);
  return dataDir + kDatabaseName;
}

constexpr const char* kReleaseColumns =
    "SELECT app_slug, os, version, release_notes, file_name, size_bytes, sha256, published_at FROM releases ";

}  // namespace

// Members are initialised in the order the class declares them, so dataDir_ has its slash before
// PrepareDataFolder uses it. Moving db_ above dataDir_ in the header would break this.
TSuiteStore::TSuiteStore(const std::string& dataDir)
    : dataDir_(WithSlash(dataDir)),
      db_(PrepareDataFolder(dataDir_)) {
  // The busy timeout and foreign keys are settings of the connection, so they are set at every
  // start. A statement that meets another process's lock waits up to 5000 milliseconds before it
  // fails.
  db_.Exec("PRAGMA journal_mode=WAL; PRAGMA busy_timeout=5000; PRAGMA foreign_keys=ON;");
  // Runs at every start, so the schema has to be one that can be applied to a database that
  // already holds its tables.
  db_.Exec(kSchema);
}

std::string TSuiteStore::ReleaseFilePath(const std::string& fileName) const {
  return dataDir_ + kReleasesFolder + "/" + fileName;
}

TRelease TSuiteStore::PublishRelease(const std::string& appSlug, const std::string& os, const std::string& version,
                                     const std::string& sourceFile, const std::string& releaseNotes) {
  // The initialisers follow the member order of TRelease; the empty string holds the place of
  // sha256 until the file is stored. App "notes", version "1.2.0" and system "linux" give
  // "notes_1.2.0_linux.bin", so publishing the same version again writes to the same file.
  TRelease release{appSlug, os, version, releaseNotes, appSlug + "_" + version + "_" + os + ".bin", "",
                   UtcNowText(kUtcTimestamp)};
  const std::string stored = ReleaseFilePath(release.fileName);
  std::string bytes = ReadWholeFile(sourceFile);
  release.sizeBytes = static_cast<std::int64_t>(bytes.size());
  // The file is stored before the row is touched, so an exception while reading or writing leaves
  // the database unchanged.
  WriteFileAtomically(stored, bytes, kReleaseFileMode);
  release.sha256 = FileSha256(stored);  // the digest of what will be served, read back from disk

  std::lock_guard guard(mutex_);
  // The conflict on app, system and version turns a second publish into an update of the same row,
  // with new notes, size, digest and time.
  sql::Statement insert(db_,
                        "INSERT INTO releases (app_slug, os, version, release_notes, file_name, size_bytes, sha256, "
                        "published_at) VALUES (:app, :os, :version, :notes, :file, :size, :sha, :at) "
                        "ON CONFLICT (app_slug, os, version) DO UPDATE SET release_notes = excluded.release_notes, "
                        "file_name = excluded.file_name, size_bytes = excluded.size_bytes, sha256 = excluded.sha256, "
                        "published_at = excluded.published_at");
  insert.BindAll({{"app", appSlug},
                  {"os", os},
                  {"version", version},
                  {"notes", releaseNotes},
                  {"file", release.fileName},
                  {"size", release.sizeBytes},
                  {"sha", release.sha256},
                  {"at", release.publishedAt}});
  insert.Run();
  return release;
}

// Reads every version of the app for this system and compares them here, because SQL would order
// them as text and put "1.10.0" below "1.9.0". Empty when nothing has been published.
std::optional<TRelease> TSuiteStore::LatestRelease(const std::string& appSlug, const std::string& os) {
  std::lock_guard guard(mutex_);
  sql::Statement query(db_, std::string(kReleaseColumns) + "WHERE app_slug = :app AND os = :os");
  query.BindAll({{"app", appSlug}, {"os", os}});
  std::optional<TRelease> newest;
  while (query.Step()) {
    TRelease release = ReleaseFromRow(query);
    if (!newest || CompareVersions(release.version, newest->version) > 0) newest = std::move(release);
  }
  return newest;
}

std::optional<TRelease> TSuiteStore::FindRelease(const std::string& appSlug, const std::string& os,
                                                 const std::string& version) {
  std::lock_guard guard(mutex_);
  sql::Statement query(db_, std::string(kReleaseColumns) + "WHERE app_slug = :app AND os = :os AND version = :v");
  query.BindAll({{"app", appSlug}, {"os", os}, {"v", version}});
  if (!query.Step()) return std::nullopt;
  return ReleaseFromRow(query);
}

// The lock spans the whole method. It makes the search for an earlier ticket and the insert one
// step, so two threads sending the same ticket cannot both store it, and it keeps other threads'
// statements out of the transaction on the shared connection.
std::string TSuiteStore::AddTicket(const TTicket& ticket) {
  std::lock_guard guard(mutex_);
  // Without a local reference a resend cannot be told from a new ticket, so such a ticket is
  // stored each time.
  if (!ticket.clientRef.empty()) {
    sql::Statement earlier(db_,
                           "SELECT ticket_ref FROM support_tickets WHERE machine_id = :machine AND client_ref = :ref "
                           "AND client_created_at = :created AND message = :message");
    earlier.BindAll({{"machine", ticket.machineId},
                     {"ref", ticket.clientRef},
                     {"created", ticket.clientCreatedAt},
                     {"message", ticket.message}});
    if (earlier.Step()) return earlier.Text("ticket_ref");
  }
  // The insert and the update that follows belong together: the reference contains the row id,
  // which exists only after the insert. Until the commit, no other connection sees the row with
  // its empty reference. IMMEDIATE takes the write lock at once rather than at the first write.
  db_.Exec("BEGIN IMMEDIATE");
  try {
    sql::Statement insert(
        db_,
        "INSERT INTO support_tickets (ticket_ref, app_slug, app_name, app_version, os, machine_id, name, email, phone, "
        "subject, message, client_ref, client_created_at, received_at) VALUES ('', :app, :appName, :appVersion, :os, "
        ":machine, :name, :email, :phone, :subject, :message, :clientRef, :clientCreated, :at)");
    insert.BindAll({{"app", ticket.appSlug},
                    {"appName", ticket.appName},
                    {"appVersion", ticket.appVersion},
                    {"os", ticket.os},
                    {"machine", ticket.machineId},
                    {"name", ticket.name},
                    {"email", ticket.email},
                    {"phone", ticket.phone},
                    {"subject", ticket.subject},
                    {"message", ticket.message},
                    {"clientRef", ticket.clientRef},
                    {"clientCreated", ticket.clientCreatedAt},
                    {"at", UtcNowText(kUtcTimestamp)}});
    insert.Run();
    // Has to be read before anything else is inserted on this connection, since it reports the
    // latest insert.
    std::int64_t id = db_.LastInsertRowId();
    char number[16];
    // Pads to at least six digits: id 42 gives "000042", and id 1234567 keeps all seven.
    std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(id));
    std::string ref = "TCK-" + UtcNowText("%Y%m%d") + "-" + number;
    sql::Statement name(db_, "UPDATE support_tickets SET ticket_ref = :ref WHERE id = :id");
    name.BindAll({{"ref", ref}, {"id", id}});
    name.Run();
    db_.Exec("COMMIT");
    return ref;
  } catch (...) {
    // A failing rollback is ignored so that the caller gets the exception that caused it.
    db_.ExecIgnoringErrors("ROLLBACK");
    throw;
  }
}

std::int64_t TSuiteStore::AddErrorReport(const TErrorReport& report) {
  std::lock_guard guard(mutex_);
  sql::Statement insert(
      db_,
      "INSERT INTO error_reports (app_slug, app_name, app_version, os, machine_id, section, error_message, "
      "error_stack, url, user_agent, received_at) VALUES (:app, :appName, :appVersion, :os, :machine, :section, "
      ":message, :stack, :url, :agent, :at)");
  insert.BindAll({{"app", report.appSlug},
                  {"appName", report.appName},
                  {"appVersion", report.appVersion},
                  {"os", report.os},
                  {"machine", report.machineId},
                  {"section", report.section},
                  {"message", report.errorMessage},
                  {"stack", report.errorStack},
                  {"url", report.url},
                  {"agent", report.userAgent},
                  {"at", UtcNowText(kUtcTimestamp)}});
  insert.Run();
  // Still under the lock, so the id is that of this report and not of another thread's insert.
  return db_.LastInsertRowId();
}

namespace {

// The named columns of every row, newest first, as JSON objects keyed by column name.
ordered_json Rows(sql::Connection& db, const std::string& table, std::initializer_list<const char*> columns) {
  // Table and column names cannot be bound as parameters and are pasted into the SQL, so callers
  // must pass fixed names, as the two below do. The caller must also hold the mutex.
  std::string list;
  for (const char* column : columns) list += (list.empty() ? "" : ", ") + std::string(column);
  sql::Statement query(db, "SELECT id, " + list + " FROM " + table + " ORDER BY id DESC");
  ordered_json rows = ordered_json::array();
  while (query.Step()) {
    ordered_json row{{"id", query.Int("id")}};
    // Columns are read as text whatever they hold; only id becomes a JSON number.
    for (const char* column : columns) row[column] = query.Text(column);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

ordered_json TSuiteStore::ListTickets() {
  std::lock_guard guard(mutex_);
  return Rows(db_, "support_tickets",
              {"ticket_ref", "received_at", "app_slug", "app_version", "os", "machine_id", "name", "email", "phone",
               "subject", "message", "client_ref", "client_created_at"});
}

ordered_json TSuiteStore::ListErrorReports() {
  std::lock_guard guard(mutex_);
  return Rows(db_, "error_reports",
              {"received_at", "app_slug", "app_version", "os", "machine_id", "section", "error_message",
               "error_stack", "url", "user_agent"});
}

}  // namespace kodiva::suite_host
