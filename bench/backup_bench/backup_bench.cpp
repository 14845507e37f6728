// backup_bench: one sealed backup run on a large generated property, timed and measured
// beside the shell pipeline a careful administrator would use instead: SQLite's own
// ".backup", AES-256-CTR from openssl and base64. Each side runs in a child process of its
// own, so its peak resident memory is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_support.h"
#include "large_property.h"
#include "suite/backup/backup_run.h"
#include "suite/backup/restore_backup.h"
#include "common/base64.h"
#include "suite/kestro_manager.h"
#include "suite/messages.h"

namespace kodiva::bench {
namespace {

struct TOptions {
  std::string db;  // generated there when missing; a temporary one otherwise
  // About 214 MiB: past the 200 MB the measurement is meant for.
  TLargePropertySize size{.units = 2000, .receipts = 960000, .bills = 290000, .expenses = 60000,
                          .unmatched = 3000, .outbox = 190000, .settlements = 2000};
  int rounds = 3;
  bool restore = true;
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--db") options.db = value;
    else if (name == "--units") options.size.units = std::stoi(value);
    else if (name == "--receipts") options.size.receipts = std::stoi(value);
    else if (name == "--bills") options.size.bills = std::stoi(value);
    else if (name == "--outbox") options.size.outbox = std::stoi(value);
    else if (name == "--rounds") options.rounds = std::stoi(value);
    else if (name == "--restore") options.restore = value != "0";
    else throw std::runtime_error("Unknown option " + name);
  }
  return options;
}

struct TChildRun {
  double ms = 0;
  double cpuMs = 0;  // user and system time of every thread and program
  long peakKiB = 0;
  bool ok = false;
};

double Ms(const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; }

// Runs body in a child process and returns its time and peak resident memory.
template <typename Body>
TChildRun InChild(Body body) {
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);  // this child's own figures (for a shell, its largest program)
  TChildRun run;
  run.ms = ElapsedMs(start);
  run.peakKiB = usage.ru_maxrss;
  run.cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// In a child, so that the memory the generator used is not counted in the children forked after.
void GenerateInChild(const std::string& path, const TLargePropertySize& size) {
  TChildRun generated = InChild([&] {
    GenerateLargeProperty(path, size, 7);
    return true;
  });
  if (!generated.ok) throw std::runtime_error("Could not generate the large property at " + path);
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Restores the last backup into a copy of the database in an application folder of its own,
// once from the file (read a piece at a time) and once as an upload (the file's Base64 in the
// request body, which is in memory by nature), each in a child whose peak memory is its own,
// counted from the moment the request body is ready.
void MeasureRestores(const fs::path& scratch, const fs::path& appDir, const std::string& dbPath, double dbMiB) {
  std::string backupFile;
  for (const auto& entry : fs::directory_iterator(appDir / "backups")) backupFile = entry.path().string();
  double fileMiB = static_cast<double>(fs::file_size(backupFile)) / 1048576.0;
  fs::path restoreDir = scratch / "restore";
  fs::create_directories(restoreDir / "data");
  std::ofstream(restoreDir / "data/kestro_integrations.json") << R"({"notificationsEnabled": false})";
  std::printf("restore of the last backup (%.1f MiB file) into a copy of the database\n", fileMiB);
  for (bool upload : {false, true}) {
    fs::copy_file(dbPath, restoreDir / "data/kodiva.sqlite3", fs::copy_options::overwrite_existing);
    TChildRun run = InChild([&] {
      TKestroManager manager(suite_msg::kAppSlug, suite_msg::kAppName, restoreDir.string(), 18965);
      nlohmann::ordered_json body = {{"passphrase", "bench-pass"}};
      if (upload) {
        // As a server holds it: the request body, parsed (the file's own bytes are gone by then).
        std::string encoded;
        {
          std::ifstream file(backupFile, std::ios::binary);
          encoded = Base64Encode(std::string(std::istreambuf_iterator<char>(file), {}));
        }
        body["dataBase64"] = std::move(encoded);
      } else {
        body["filePath"] = backupFile;
      }
      // The peak from here: the restore with the body as the server holds it, not the making of the body.
      ResetPeak(getpid());
      return RestoreBackup(manager, body).status == 200;
    });
    std::printf("  %-44s %8.0f ms (cpu %6.0f ms)  peak %7.1f MiB  = %.2fx the database, %.2fx the file%s\n",
                upload ? "as an upload (\"dataBase64\", whole in memory):" : "from the file (\"filePath\", streamed):",
                run.ms, run.cpuMs, run.peakKiB / 1024.0, run.peakKiB / 1024.0 / dbMiB, run.peakKiB / 1024.0 / fileMiB,
                run.ok ? "" : "  FAILED");
    std::fflush(stdout);
  }
}

int Run(const TOptions& options) {
  TScratchDir scratch;
  fs::path appDir = scratch.Path() / "app";
  fs::create_directories(appDir / "data");
  std::string dbPath = (appDir / "data/kodiva.sqlite3").string();
  if (!options.db.empty()) {
    if (!fs::exists(options.db)) {
      std::cout << "Generating the large property at " << options.db << "…" << std::endl;
      GenerateInChild(options.db, options.size);
    }
    fs::create_symlink(fs::absolute(options.db), dbPath);
  } else {
    std::cout << "Generating the large property…" << std::endl;
    GenerateInChild(dbPath, options.size);
  }
  double dbMiB = static_cast<double>(fs::file_size(dbPath)) / 1048576.0;
  std::cout << "Database: " << dbMiB << " MiB\n";
  std::ofstream(appDir / "data/kestro_integrations.json") << R"({"notificationsEnabled": false})";

  std::string snap = (scratch.Path() / "snap.sqlite3").string();
  std::string out = (scratch.Path() / "pipeline.b64").string();
  std::string pipeline = "sqlite3 " + Quote(dbPath) + " " + Quote(".backup " + snap) +
                         " && openssl enc -aes-256-ctr -pbkdf2 -pass pass:bench-pass -in " + Quote(snap) +
                         " | base64 -w0 > " + Quote(out);

  TTimings shellMs, ourMs, ratios;
  long ourPeakKiB = 0;
  for (int round = 1; round <= options.rounds; ++round) {
    // The pipeline first, then ours, each round, so the machine's load falls on both alike.
    fs::remove(snap);
    TChildRun shell = InChild([&] { return Shell(pipeline); });
    std::uintmax_t shellBytes = fs::exists(out) ? fs::file_size(out) : 0;
    std::uintmax_t ourBytes = 0;
    TChildRun ours = InChild([&] {
      TKestroManager manager(suite_msg::kAppSlug, suite_msg::kAppName, appDir.string(), 18965);
      TBackupOutcome outcome = RunBackup(manager, {.passphrase = "bench-pass"});
      return outcome.status == 200 && outcome.reply["packedFiles"] == 2;
    });
    for (const auto& entry : fs::directory_iterator(appDir / "backups")) ourBytes = entry.file_size();
    std::printf(
        "round %d\n"
        "  pipeline (sqlite3 .backup, openssl aes-256-ctr, base64): %8.0f ms (cpu %6.0f ms)  peak %7.1f MiB  output %.1f MiB%s\n"
        "  Kodiva backup run (snapshot, archive, seal, file):       %8.0f ms (cpu %6.0f ms)  peak %7.1f MiB  output %.1f MiB%s\n"
        "  time ratio (Kodiva / pipeline): %.2fx   peak memory / database size: %.2fx\n",
        round, shell.ms, shell.cpuMs, shell.peakKiB / 1024.0, shellBytes / 1048576.0, shell.ok ? "" : "  FAILED",
        ours.ms, ours.cpuMs, ours.peakKiB / 1024.0, ourBytes / 1048576.0, ours.ok ? "" : "  FAILED",
        ours.ms / shell.ms, (ours.peakKiB / 1024.0) / dbMiB);
    std::fflush(stdout);
    shellMs.ms.push_back(shell.ms);
    ourMs.ms.push_back(ours.ms);
    ratios.ms.push_back(ours.ms / shell.ms);
    ourPeakKiB = std::max(ourPeakKiB, ours.peakKiB);
    if (round < options.rounds)
      for (const auto& entry : fs::directory_iterator(appDir / "backups")) fs::remove(entry.path());
    fs::remove_all(appDir / "updates");
  }
  std::printf(
      "summary over %d rounds\n"
      "  pipeline: median %.0f ms, best %.0f ms; Kodiva: median %.0f ms, best %.0f ms\n"
      "  time ratio: median of the rounds %.2fx, best against best %.2fx   peak memory / database size: %.2fx\n",
      options.rounds, shellMs.Median(), shellMs.Min(), ourMs.Median(), ourMs.Min(), ratios.Median(),
      ourMs.Min() / shellMs.Min(), (ourPeakKiB / 1024.0) / dbMiB);
  std::fflush(stdout);
  if (options.restore) MeasureRestores(scratch.Path(), appDir, dbPath, dbMiB);
  return 0;
}

}  // namespace
}  // namespace kodiva::bench

int main(int argc, char** argv) {
  try {
    return kodiva::bench::Run(kodiva::bench::ParseOptions(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
