/*
 * Reads whole files and replaces files through a temporary one, reporting failures as results with
 * a reason. Both writing functions first make sure the target's folder exists, then turn
 * exceptions from the atomic writer into that result. Copying passes the data through a fixed
 * buffer, while reading collects it in one string.
 */
#include "suite/backup/file_io.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/text.h"
#include "suite/backup/messages.h"

namespace kodiva {

std::string BareFileName(const std::string& name) {
  std::string trimmed = Trim(name);
  // "C:\dir\a.kstbkp" gives "a.kstbkp"; a name ending in a separator gives an empty string.
  std::size_t cut = trimmed.find_last_of("\\/:");
  return cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes;
  auto size = std::filesystem::file_size(path, ec);
  // The size is only a hint for the allocation; the loop reads until the file ends.
  if (!ec) bytes.reserve(size);
  char chunk[1 << 16];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) bytes.append(chunk, static_cast<std::size_t>(file.gcount()));
  if (file.bad()) return std::nullopt;
  return bytes;
}

std::optional<std::string> EnsureFolderOf(const std::string& path) {
  // Made absolute first, so that a bare file name gets the current folder as its parent.
  std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return std::nullopt;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return backup_msg::kCouldNotCreateDirectory + folder.string();
  return std::nullopt;
}

FileWriteResult WriteFileAtomic(const std::string& path, std::string_view bytes, mode_t mode) {
  if (auto refusal = EnsureFolderOf(path)) return {false, *refusal};
  try {
    WriteFileAtomically(path, bytes, mode);
    return {true, {}};
  } catch (const std::exception& error) {
    return {false, error.what()};
  }
}

}  // namespace kodiva

namespace kodiva {

FileWriteResult CopyFileAtomic(const std::string& from, const std::string& to, mode_t mode) {
  if (auto refusal = EnsureFolderOf(to)) return {false, *refusal};
  try {
    std::ifstream source(from, std::ios::binary);
    if (!source) return {false, "Cannot read " + from};
    AtomicFileWriter writer(to, mode);
    std::string chunk(1 << 20, '\0');
    // The last, partly filled chunk makes read fail but still counts in gcount, so it is written
    // too.
    while (source.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || source.gcount() > 0)
      writer.Write(std::string_view(chunk.data(), static_cast<std::size_t>(source.gcount())));
    // Leaves before Commit, so a copy cut short by a read error does not replace the target.
    if (source.bad()) return {false, "Cannot read " + from};
    writer.Commit();
    return {true, {}};
  } catch (const std::exception& error) {
    return {false, error.what()};
  }
}

}  // namespace kodiva
