// A sealed backup read a piece at a time: the envelope checks and the archive document must
// come out exactly as the whole-buffer reader and the whole-text JSON parser give them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "suite/backup/archive_reader.h"
#include "suite/backup/envelope.h"
#include "suite/backup/envelope_reader.h"
#include "suite/backup/messages.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"

namespace kodiva {
namespace {

using Json = nlohmann::ordered_json;
using testing::TempDir;
namespace fs = std::filesystem;

// The first pass's refusal, or with the second pass the whole plaintext.
DecryptResult ReadStreamed(const SealedSource& source, const std::string& passphrase) {
  TEnvelopeReader reader(source);
  // The first pass checks the whole seal before any plaintext is asked for; a refusal ends here
  // with no text.
  if (std::optional<std::string> refusal = reader.Verify(passphrase)) return {false, {}, *refusal};
  DecryptResult result{true, {}, {}};
  // An empty piece marks the end, and each view is copied before the next call.
  for (std::string_view piece = reader.NextPlaintext(); !piece.empty(); piece = reader.NextPlaintext())
    result.plaintext.append(piece);
  // Asked only once the second pass has run to its end; text from a source that changed meanwhile
  // is dropped, not returned.
  if (!reader.StillIntact()) return {false, {}, "changed between the passes"};
  return result;
}

// DecryptBackupText sets the expected outcome, be it success or refusal, and the file and memory
// sources must each match it in flag, error text and plaintext.
void ExpectSameAsWholeBuffer(const std::string& sealed, const std::string& passphrase, const TempDir& dir,
                             const std::string& what) {
  DecryptResult whole = DecryptBackupText(sealed, passphrase);
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // it is opened for reading. Binary mode keeps line endings as given.
  std::ofstream(dir / "sealed.kstbkp", std::ios::binary) << sealed;
  std::unique_ptr<FileSource> file = FileSource::Open(dir / "sealed.kstbkp");
  ASSERT_TRUE(file) << what;
  MemorySource memory(sealed);
  for (const SealedSource* source : {static_cast<const SealedSource*>(file.get()), static_cast<const SealedSource*>(&memory)}) {
    DecryptResult streamed = ReadStreamed(*source, passphrase);
    EXPECT_EQ(streamed.ok, whole.ok) << what;
    EXPECT_EQ(streamed.error, whole.error) << what;
    EXPECT_TRUE(streamed.plaintext == whole.plaintext) << what;
  }
}

std::string ArchiveText(std::size_t dataBytes) {
  std::string data;
  // i * 131 alone would repeat every 256 bytes; i / 7 shifts the pattern. Index 7 gives 917 + 1 =
  // 918, kept as byte 150.
  for (std::size_t i = 0; i < dataBytes; ++i) data += static_cast<char>(i * 131 + i / 7);
  return Json({{"magic", "KESTRO_BACKUP_ARCHIVE_V1"},
               {"files", Json::array({{{"name", "a.json"}, {"dataBase64", Base64Encode(data)}}})}})
      .dump();
}

TEST(StreamedReadingTest, EnvelopeRefusalsMatchTheWholeBufferReader) {
  TempDir dir;
  const std::string small = EncryptBackupText(ArchiveText(3000), "pass1234");
  // Index just past the MAC, where the third separator stands: a cut at third + 1 keeps it, one at
  // third - 1 also loses the last character of the MAC.
  const std::size_t third = kEnvelopeMacOffset + kEnvelopeMacLength;
  struct Case {
    std::string what;
    std::string text;
    std::string passphrase = "pass1234";
  };
  std::vector<Case> cases = {
      {"intact", small},
      {"blank lines around", "\r\n\n  " + small + "\n\t\n"},
      {"wrong password", small, "pass1235"},
      {"empty", ""},
      {"blank", " \n\t "},
      {"magic cut", small.substr(0, 5)},
      {"magic only", small.substr(0, 8)},
      {"cut before the third separator", small.substr(0, third - 1)},
      {"cut right after the third separator", small.substr(0, third + 1)},
      {"cut inside the Base64", small.substr(0, small.size() / 2)},
      {"cut by one", small.substr(0, small.size() - 1)},
      {"junk after the Base64", small + "=A"},
      {"a separator in the Base64", small.substr(0, 300) + "|" + small.substr(300)},
  };
  // Any single flipped bit, sampled over the head, the MAC and the ciphertext.
  for (std::size_t at = 0; at < small.size(); at += at < third + 8 ? 3 : 211)
    for (int bit : {0, 5}) {
      // Bit 5 switches the case of a letter, so 'A' becomes 'a' and is still Base64, while bit 0
      // turns 'A' into '@', which is not. Both kinds of damage must be answered alike by the two
      // readers.
      std::string damaged = small;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      cases.push_back({"bit " + std::to_string(bit) + " of byte " + std::to_string(at), damaged});
    }
  for (const Case& c : cases) ExpectSameAsWholeBuffer(c.text, c.passphrase, dir, c.what);

  // Past several of the reader's pieces.
  const std::string large = EncryptBackupText(ArchiveText(3 << 20), "pass1234");
  std::string flipped = large;
  // The new letter is valid Base64 too, so decoding alone could not notice the change.
  flipped[large.size() - 1000] = flipped[large.size() - 1000] == 'A' ? 'B' : 'A';
  ExpectSameAsWholeBuffer(large, "pass1234", dir, "large intact");
  ExpectSameAsWholeBuffer(flipped, "pass1234", dir, "large, a letter changed near the end");
  ExpectSameAsWholeBuffer(large.substr(0, (3 << 20) + 5), "pass1234", dir, "large, truncated");
}

TEST(StreamedReadingTest, AFileChangedBetweenThePassesIsCaught) {
  TempDir dir;
  const std::string sealed = EncryptBackupText(ArchiveText(5000), "pass1234");
  std::ofstream(dir / "sealed.kstbkp", std::ios::binary) << sealed;
  std::unique_ptr<FileSource> file = FileSource::Open(dir / "sealed.kstbkp");
  TEnvelopeReader reader(*file);
  ASSERT_FALSE(reader.Verify("pass1234"));
  std::string changed = sealed;
  changed[sealed.size() - 50] = changed[sealed.size() - 50] == 'A' ? 'B' : 'A';
  // Opening for both input and output does not truncate, so the bytes are overwritten in place, at
  // the same length, in the file the reader already holds open.
  std::fstream(dir / "sealed.kstbkp", std::ios::in | std::ios::out | std::ios::binary) << changed;
  // The second pass has to reach its end before StillIntact can speak for all of it.
  while (!reader.NextPlaintext().empty()) {
  }
  EXPECT_FALSE(reader.StillIntact());
}

// Reads text through the streaming reader in pieces of the given size.
struct StreamedArchive {
  // Reading is done within the constructor. The callback keeps this and a reference to text, so
  // the object must stay where it was built.
  StreamedArchive(const std::string& text, std::size_t piece, const std::string& spoolFolder)
      : reader([this, &text, piece] {
          // Ten characters in pieces of 7 come as 7, then 3, then an empty view, which tells the
          // reader that the text is over.
          std::string_view next = std::string_view(text).substr(std::min(at, text.size()), piece);
          at += next.size();
          return next;
        }, spoolFolder) {
    ok = reader.Read();
  }
  std::size_t at = 0;
  TArchiveReader reader;
  bool ok = false;
};

TEST(StreamedReadingTest, ArchiveDocumentMatchesTheWholeTextParser) {
  TempDir dir;
  std::string big;
  // 200000 bytes become 266668 Base64 characters, so even the largest piece size below, 65536,
  // splits this data several times.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>(i * 7);
  const std::string bigText = Base64Encode(big);
  const std::string head = R"({"magic":"KESTRO_BACKUP_ARCHIVE_V1","appSlug":"kodiva",)";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"plain", head + R"("files":[{"name":"a.json","kind":"json","dataBase64":")" + bigText + R"(","sha256":"x"}]})"},
      {"escapes inside the data", head + R"("files":[{"name":"a","dataBase64":"QU\u004aD\/\/\/\/\n\r\\QUJD"}]})"},
      {"a surrogate pair and UTF-8 inside the data", head + "\"files\":[{\"dataBase64\":\"QU\\ud83d\\ude00JD\xc3\xa9QQ==\"}]}"},
      {"data before the name, and a later duplicate that is not text", head +
       R"("files":[{"dataBase64":"QUJD","name":"b.json"},{"name":"c","dataBase64":"QUJD","dataBase64":7}]})"},
      {"a later text duplicate wins", head + R"("files":[{"name":"c","dataBase64":5,"dataBase64":"QUJD"}]})"},
      {"files given twice", head + R"("files":[{"name":"x","dataBase64":"QUFB"}],"files":[{"name":"y","dataBase64":"QkJC"}]})"},
      {"files given twice, the second not a list", head + R"("files":[{"name":"x","dataBase64":"QUFB"}],"files":3})"},
      {"other values of every kind", "\xEF\xBB\xBF " + head +
       R"("n":-1.5e3,"t":true,"z":null,"deep":[[[{"a":[1,{"b":"}]"}]}]]],"files":[1,"s",{"name":"q\"]}","dataBase64":"QQ"}]} )"},
      {"data that is not Base64", head + R"("files":[{"name":"a","dataBase64":"QQ==QQ"}]})"},
      {"not an object", R"([{"dataBase64":"QUJD"}])"},
      {"trailing text", head + R"("files":[]} x)"},
      {"unterminated data", head + R"("files":[{"name":"a","dataBase64":"QUJD)"},
      {"bad escape in the data", head + R"("files":[{"name":"a","dataBase64":"QU\xJD"}]})"},
      {"control character in the data", head + "\"files\":[{\"name\":\"a\",\"dataBase64\":\"QU\x01JD\"}]}"},
      {"lone surrogate in the data", head + R"("files":[{"name":"a","dataBase64":"QU\ud83dJD"}]})"},
      {"invalid UTF-8 in the data", head + "\"files\":[{\"name\":\"a\",\"dataBase64\":\"QU\xc3JD\"}]}"},
      {"trailing comma", head + R"("files":[{"name":"a","dataBase64":"QUJD",}]})"},
      {"missing colon", head + R"("files"[]})"},
      {"empty", ""},
  };
  for (const auto& [what, text] : cases) {
    // With exceptions off, bad JSON gives a discarded value, which stands for the refusal expected
    // of the streaming reader.
    Json whole = Json::parse(text, nullptr, false);
    // Pieces of 1 split every escape and UTF-8 sequence, 7 moves the breaks around, and 65536
    // takes each short case whole.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::string(what) + ", pieces of " + std::to_string(piece));
      {
        // The inner block destroys the reader before the folder is checked for leftover spool
        // files.
        StreamedArchive streamed(text, piece, dir.Path().string());
        ASSERT_EQ(streamed.ok, !whole.is_discarded());
        if (!streamed.ok) continue;
        Json& document = streamed.reader.Document();
        ASSERT_EQ(document.is_object(), whole.is_object());
        // Without a list under files nothing may be taken out: in the case whose root is a list,
        // dataBase64 has to stay in the document as text.
        if (!whole.is_object() || !whole.contains("files") || !whole["files"].is_array()) {
          EXPECT_EQ(document, whole);
          continue;
        }
        Json& files = document["files"];
        ASSERT_EQ(files.size(), whole["files"].size());
        for (std::size_t i = 0; i < files.size(); ++i) {
          const TStreamedEntryData* data = streamed.reader.Streamed(i);
          // A copy, since its data is set to null below and whole serves the other piece sizes
          // too.
          Json expected = whole["files"][i];
          // The last duplicate decides, as in the parser: text followed by 7 leaves no streamed
          // data, 5 followed by text does.
          EXPECT_EQ(data != nullptr, expected.is_object() && expected.contains("dataBase64") &&
                                         expected["dataBase64"].is_string()) << i;
          if (data) {
            // The streamed data is what decoding the parsed text gives, held in its spool.
            const std::string dataText = expected["dataBase64"];
            std::optional<Bytes> decoded = Base64Decode(dataText);
            EXPECT_EQ(data->decoded, decoded.has_value()) << i;
            if (decoded) {
              EXPECT_EQ(data->sha256, Sha256Hex(*decoded)) << i;
              EXPECT_TRUE(testing::ReadText(data->spoolPath) == *decoded) << i;
            }
            // The document holds null where the data was streamed out; the entry's other fields
            // must be unchanged.
            expected["dataBase64"] = nullptr;
          }
          EXPECT_EQ(files[i], expected) << i;
        }
        // Compared before the loop, because document[key] would add a null for a missing key.
        // Equal sizes and matching values together rule out extra keys.
        EXPECT_EQ(document.size(), whole.size());
        for (auto& [key, value] : whole.items()) {
          if (key == "files") continue;
          EXPECT_EQ(document[key], value) << key;
        }
      }
      EXPECT_TRUE(fs::is_empty(dir.Path())) << "spool files are removed with the reader";
    }
  }
}

}  // namespace
}  // namespace kodiva
