#pragma once
// The write paths and the page: receipts from concurrent clients, a large statement import
// with its memory, and GET / — each beside raw SQLite doing the same per-row statements.

#include <string>

#include "bench_support.h"

namespace kodiva::bench {

struct TSpeedOptions {
  int clients = 8;
  int receiptsPerClient = 600;
  int importRows = 50000;
  int importRounds = 3;  // the import timed this many times each way, taking turns
  std::string uiDir = KODIVA_DIST_DIR "/ui";  // where the real index.html is; a stand-in page when absent
};

// Each writes on copies of the database at dbPath, which stays unchanged.
void RunReceiptsBench(const std::string& dbPath, const fs::path& scratch, const TSpeedOptions& options);
void RunImportBench(const std::string& dbPath, const fs::path& scratch, const TSpeedOptions& options);
void RunPageBench(const std::string& dbPath, const fs::path& scratch, const TSpeedOptions& options);

}  // namespace kodiva::bench
