/*
 * Builds a backup's JSON text by hand, in pieces, so that large data never has to sit in one JSON
 * value. PackDataFolder walks the data folder, ArchiveKindOf picks the files, and TArchiveWriter
 * sends each one to the output as it goes. The pieces form valid JSON only in order: the
 * constructor opens the "files" list, each entry is written completely, and Finish closes the list
 * and the document once at the end.
 */
#include "suite/backup/archive.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "suite/backup/crypto_streams.h"
#include "suite/backup/primitives.h"
#include "suite/backup/snapshot_restore.h"
#include "suite/kestro_manager.h"
#include "suite/suite_server.h"

namespace kodiva {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

// Reads the file in chunks; false on a read error.
bool ForEachChunk(const std::string& path, const std::function<void(std::string_view)>& visit) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string chunk(kChunkBytes, '\0');
  // The last read usually comes up short and fails, yet gcount() still holds its bytes: a file of
  // 2.5 MiB gives chunks of 1, 1 and 0.5 MiB. An empty file gives none and still succeeds.
  while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0)
    visit(std::string_view(chunk.data(), static_cast<std::size_t>(file.gcount())));
  return !file.bad();
}

// The object's JSON text without its last n characters, so members can follow.
std::string OpenEnded(const nlohmann::ordered_json& value, std::size_t n) {
  // With the replace handler, a file name that is not valid UTF-8 gets replacement characters; the
  // default handler would throw in the middle of the archive.
  std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  text.resize(text.size() - n);
  return text;
}

// Deletes the snapshot when the scope ends, also when the output throws.
struct ScratchRemover {
  std::string path;
  ~ScratchRemover() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
  }
};

}  // namespace

std::optional<std::string> ArchiveKindOf(const std::string& fileName) {
  std::string name = ToLower(fileName);
  for (const char* side : {"-wal", "-shm", "-journal", ".bak"})
    if (name.ends_with(side)) return std::nullopt;
  // Tested before the extensions, so that these two stores stay out whatever their names end in.
  if (name == data_file::kBackupConfig || name == data_file::kNotifications) return std::nullopt;
  if (name.ends_with(".sqlite3") || name.ends_with(".db")) return "sqlite";
  if (name.ends_with(".json")) return "json";
  return std::nullopt;
}

TArchiveWriter::TArchiveWriter(const ArchiveHeader& header, ArchiveOutput output) : output_(std::move(output)) {
  nlohmann::ordered_json head = {{"magic", kArchiveMagic},         {"appSlug", header.appSlug},
                                 {"appName", header.appName},      {"version", header.version},
                                 {"createdAt", header.createdAt},  {"machineId", header.machineId},
                                 {"files", nlohmann::ordered_json::array()}};
  // The text ends in "[]}" and loses its last two characters, which Finish puts back.
  output_(OpenEnded(head, 2));  // up to and with the "[" of "files"
}

void TArchiveWriter::WriteEntryHead(const std::string& name, const std::string& kind, std::uint64_t size,
                                    const std::string& sha256) {
  nlohmann::ordered_json entry = {
      {"name", name}, {"kind", kind}, {"size", size}, {"sha256", sha256}, {"dataBase64", ""}};
  output_((count_ > 0 ? "," : "") + OpenEnded(entry, 2));  // up to the opening quote of the data
  ++count_;
}

// Size and digest stand before the data in an entry, so they must be known before the first data
// byte goes out; hence the two passes. A failure in the first writes nothing and leaves the count
// alone.
bool TArchiveWriter::AddFile(const std::string& name, const std::string& kind, const std::string& path) {
  Sha256Stream hash;
  std::uint64_t size = 0;
  if (!ForEachChunk(path, [&](std::string_view chunk) {
        hash.Update(chunk);
        size += chunk.size();
      }))
    return false;
  WriteEntryHead(name, kind, size, BytesToHex(DigestText(hash.Final())));
  Base64StreamEncoder base64;
  bool read = ForEachChunk(path, [&](std::string_view chunk) { output_(base64.Update(chunk)); });
  // Written even after a failed second pass, so that the entry is closed and the document stays
  // valid JSON.
  output_(base64.Final() + "\"}");
  return read;
}

void TArchiveWriter::AddBytes(const std::string& name, const std::string& kind, std::string_view bytes) {
  WriteEntryHead(name, kind, bytes.size(), Sha256Hex(bytes));
  output_(Base64Encode(bytes) + "\"}");
}

void TArchiveWriter::Finish() { output_("]}"); }

int PackDataFolder(const TKestroManager& manager, const std::string& createdAt, ArchiveOutput output) {
  TArchiveWriter writer({manager.AppSlug(), manager.AppName(), suite_server::kProductVersion, createdAt,
                         manager.MachineId()},
                        std::move(output));
  std::error_code ec;
  // Only the folder's own regular files are taken, not those in subfolders. If the folder cannot
  // be opened, the loop is skipped and the archive is complete with an empty list and a count of
  // 0.
  for (std::filesystem::directory_iterator it(manager.DataFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    std::optional<std::string> kind = ArchiveKindOf(name);
    if (!kind) continue;
    if (*kind == "sqlite") {
      std::optional<std::string> snapshot = SnapshotDatabaseToFile(it->path().string(), manager.UpdatesFolder(),
                                                                        SnapshotUse::kReadOnceAndDelete);
      if (!snapshot) continue;  // left out; the run's count shows it
      ScratchRemover remover{*snapshot};
      writer.AddFile(name, *kind, *snapshot);
    } else if (std::optional<std::string> bytes = ReadFileBytes(it->path().string())) {
      writer.AddBytes(name, *kind, *bytes);  // read once: the store may be replaced while it is packed
    }
  }
  writer.Finish();
  return writer.Count();
}

}  // namespace kodiva
