#pragma once
// Reads a backup's archive document as its text arrives, without holding the data of its
// entries: each "dataBase64" text of an entry of the top-level "files" is decoded on the
// fly into a spool file beside the data files, with its digest, and everything else
// becomes the document. The result is the document the whole-text JSON parser gives (same
// acceptance, same values, a later duplicate key winning), with the streamed data beside it.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kodiva {

// The decoded data of one entry, in a spool file removed with this object.
class TStreamedEntryData {
 public:
  TStreamedEntryData() = default;
  ~TStreamedEntryData();
  TStreamedEntryData(const TStreamedEntryData&) = delete;
  TStreamedEntryData& operator=(const TStreamedEntryData&) = delete;

  bool decoded = false;      // the text was Base64
  std::string sha256;        // Sha256Hex of the decoded bytes
  std::string spoolPath;     // empty when the spool could not be written
  std::string spoolError;    // why not
};

class TArchiveReader {
 public:
  // next gives the archive text piece by piece, an empty piece at its end.
  TArchiveReader(std::function<std::string_view()> next, std::string spoolFolder);
  ~TArchiveReader();

  // Reads the whole text. False when it is not one JSON value.
  bool Read();
  nlohmann::ordered_json& Document() { return document_; }
  // The entry at index of the document's "files", when its data was streamed.
  const TStreamedEntryData* Streamed(std::size_t index) const;

 private:
  class Input;
  struct Parser;
  std::unique_ptr<Input> input_;
  std::string spoolFolder_;
  nlohmann::ordered_json document_;
  std::vector<std::unique_ptr<TStreamedEntryData>> streamed_;
};

// Removes the spool files a restore left in folder when the program stopped in the middle of it.
void RemoveLeftoverSpoolFiles(const std::string& folder);

}  // namespace kodiva
