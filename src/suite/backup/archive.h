#pragma once
// The archive inside a backup: a JSON document naming this installation and carrying a
// copy of each data file, written out a piece at a time so that no file is ever held
// whole in memory.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kodiva {

class TKestroManager;

inline constexpr const char* kArchiveMagic = "KESTRO_BACKUP_ARCHIVE_V1";

// Receives the archive text in order.
using ArchiveOutput = std::function<void(std::string_view)>;

// "sqlite" for a database, "json" for a JSON store, nothing for a file a backup leaves
// out (side files, safety copies, the backup settings with their password, the alert log).
std::optional<std::string> ArchiveKindOf(const std::string& fileName);

struct ArchiveHeader {
  std::string appSlug;
  std::string appName;
  std::string version;
  std::string createdAt;
  std::string machineId;
};

class TArchiveWriter {
 public:
  TArchiveWriter(const ArchiveHeader& header, ArchiveOutput output);
  // Adds an entry with the bytes of a file nobody changes meanwhile (a snapshot), read twice
  // in chunks: once for its digest, once for its data. False when it cannot be read.
  bool AddFile(const std::string& name, const std::string& kind, const std::string& path);
  void AddBytes(const std::string& name, const std::string& kind, std::string_view bytes);
  void Finish();
  int Count() const { return count_; }

 private:
  void WriteEntryHead(const std::string& name, const std::string& kind, std::uint64_t size, const std::string& sha256);
  ArchiveOutput output_;
  int count_ = 0;
};

// Packs every data file the rules keep, databases through a snapshot in the scratch
// folder; returns the number of entries.
int PackDataFolder(const TKestroManager& manager, const std::string& createdAt, ArchiveOutput output);

}  // namespace kodiva
