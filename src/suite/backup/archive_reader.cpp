#include "suite/backup/archive_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "suite/backup/crypto_streams.h"
#include "suite/backup/primitives.h"

namespace kodiva {

namespace {

using ordered_json = nlohmann::ordered_json;

constexpr std::size_t kSpoolBufferBytes = 1 << 20;

struct ParseError {};

bool IsJsonSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A byte that stands for itself inside a JSON string.
bool IsPlainStringByte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

constexpr std::string_view kSpoolPrefix = ".restore-";
constexpr std::string_view kSpoolSuffix = ".part";

std::string SpoolPathIn(const std::string& folder) {
  static std::atomic<unsigned> sequence{0};
  std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  return prefix + std::string(kSpoolPrefix) + std::to_string(getpid()) + "-" + std::to_string(sequence++) +
         std::string(kSpoolSuffix);
}

// Decodes an entry's data text into its spool file and digest.
class EntryDecoder {
 public:
  EntryDecoder(TStreamedEntryData& data, const std::string& spoolFolder) : data_(data) {
    std::string path = SpoolPathIn(spoolFolder);
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0)
      data_.spoolError = std::strerror(errno);
    else
      data_.spoolPath = path;
  }
  ~EntryDecoder() {
    if (fd_ >= 0) close(fd_);
  }
  EntryDecoder(const EntryDecoder&) = delete;
  EntryDecoder& operator=(const EntryDecoder&) = delete;

  void Add(std::string_view text) {
    decoder_.Update(text, bytes_);
    if (bytes_.size() >= kSpoolBufferBytes) Flush();
  }
  void Finish() {
    Flush();
    data_.decoded = decoder_.Finish();
    data_.sha256 = BytesToHex(DigestText(hash_.Final()));
    if (fd_ >= 0 && close(std::exchange(fd_, -1)) != 0) Fail();
  }

 private:
  void Flush() {
    hash_.Update(bytes_);
    std::string_view rest = bytes_;
    while (fd_ >= 0 && !rest.empty()) {
      ssize_t n = write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail();
      else rest.remove_prefix(static_cast<std::size_t>(n));
    }
    bytes_.clear();
  }
  void Fail() {
    data_.spoolError = std::strerror(errno);
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    std::error_code ignored;
    std::filesystem::remove(data_.spoolPath, ignored);
    data_.spoolPath.clear();
  }

  TStreamedEntryData& data_;
  int fd_ = -1;
  Base64StreamDecoder decoder_;
  Sha256Stream hash_;
  std::string bytes_;
};

}  // namespace

TStreamedEntryData::~TStreamedEntryData() {
  std::error_code ignored;
  if (!spoolPath.empty()) std::filesystem::remove(spoolPath, ignored);
}

// The archive text as a sequence of bytes read one at a time or a run at a time.
class TArchiveReader::Input {
 public:
  explicit Input(std::function<std::string_view()> next) : next_(std::move(next)) {}
  int Peek() { return Fill() ? static_cast<unsigned char>(piece_[at_]) : -1; }
  int Get() {
    int c = Peek();
    if (c >= 0) ++at_;
    return c;
  }
  int Require() {
    int c = Get();
    if (c < 0) throw ParseError{};
    return c;
  }
  void Expect(char wanted) {
    if (Get() != static_cast<unsigned char>(wanted)) throw ParseError{};
  }
  void SkipSpace() {
    while (IsJsonSpace(Peek())) ++at_;
  }
  // The bytes from here that stand for themselves in a string, up to the end of the piece.
  std::string_view TakePlainRun() {
    if (!Fill()) return {};
    std::size_t from = at_;
    while (at_ < piece_.size() && IsPlainStringByte(static_cast<unsigned char>(piece_[at_]))) ++at_;
    return piece_.substr(from, at_ - from);
  }

 private:
  bool Fill() {
    while (at_ >= piece_.size() && !ended_) {
      piece_ = next_();
      at_ = 0;
      ended_ = piece_.empty();
    }
    return at_ < piece_.size();
  }
  std::function<std::string_view()> next_;
  std::string_view piece_;
  std::size_t at_ = 0;
  bool ended_ = false;
};

// Walks the document's outer structure itself; every other value is captured as text and
// handed to the JSON library, so values and errors are the library's own.
struct TArchiveReader::Parser {
  Input& in;
  const std::string& spoolFolder;

  // The rest of a string whose opening quote was read, escapes kept as written.
  void CaptureStringRest(std::string& raw) {
    while (true) {
      int c = in.Require();
      raw += static_cast<char>(c);
      if (c == '"') return;
      if (c == '\\') raw += static_cast<char>(in.Require());
    }
  }

  ordered_json CapturedValue() {
    std::string raw;
    int c = in.Peek();
    if (c == '"') {
      raw += static_cast<char>(in.Get());
      CaptureStringRest(raw);
    } else if (c == '{' || c == '[') {
      int depth = 0;
      do {
        c = in.Require();
        raw += static_cast<char>(c);
        if (c == '"') CaptureStringRest(raw);
        else if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') --depth;
      } while (depth > 0);
    } else {
      while ((c = in.Peek()) >= 0 && !IsJsonSpace(c) && c != ',' && c != ']' && c != '}' && c != ':' && c != '"' &&
             c != '{' && c != '[')
        raw += static_cast<char>(in.Get());
    }
    ordered_json value = ordered_json::parse(raw, nullptr, false);
    if (value.is_discarded()) throw ParseError{};
    return value;
  }

  std::string Key() {
    if (in.Peek() != '"') throw ParseError{};
    ordered_json key = CapturedValue();
    in.SkipSpace();
    in.Expect(':');
    in.SkipSpace();
    return key.get<std::string>();
  }

  // The items of an object or a list whose opening bracket was read, up to its closing one.
  template <typename Item>
  void Sequence(char close, Item item) {
    in.SkipSpace();
    if (in.Peek() == close) {
      in.Get();
      return;
    }
    while (true) {
      in.SkipSpace();
      item();
      in.SkipSpace();
      int c = in.Get();
      if (c == close) return;
      if (c != ',') throw ParseError{};
    }
  }

  // member(key) reads each member's value.
  template <typename Member>
  void Members(Member member) {
    Sequence('}', [&] { member(Key()); });
  }

  // A string's text decoded as the JSON library would, fed to the entry's decoder: runs of
  // plain bytes as they are, anything escaped or beyond ASCII through the library.
  void StreamString(EntryDecoder& decoder) {
    in.Expect('"');
    while (true) {
      std::string_view run = in.TakePlainRun();
      if (!run.empty()) {
        decoder.Add(run);
        continue;
      }
      int c = in.Require();
      if (c == '"') return;
      // Up to the next plain byte outside an escape, so that no escape (a surrogate pair
      // included) or UTF-8 sequence is cut in two.
      SpecialRun special;
      special.Append(c);
      while (true) {
        int next = in.Peek();
        if (next < 0) throw ParseError{};
        if (!special.InsideEscape() && (next == '"' || IsPlainStringByte(static_cast<unsigned char>(next)))) break;
        special.Append(in.Get());
      }
      ordered_json text = ordered_json::parse("\"" + special.text + "\"", nullptr, false);
      if (text.is_discarded()) throw ParseError{};
      decoder.Add(text.get_ref<const std::string&>());
    }
  }

  struct SpecialRun {
    std::string text;
    bool afterBackslash = false;
    int escapeLeft = 0;  // hex digits of a "\u" escape still to come

    void Append(int c) {
      text += static_cast<char>(c);
      if (afterBackslash) {
        afterBackslash = false;
        escapeLeft = c == 'u' ? 4 : 0;
      } else if (escapeLeft > 0) {
        --escapeLeft;
      } else if (c == '\\') {
        afterBackslash = true;
      }
    }
    bool InsideEscape() const { return afterBackslash || escapeLeft > 0; }
  };

  std::unique_ptr<TStreamedEntryData> Entry(ordered_json& entry) {
    std::unique_ptr<TStreamedEntryData> streamed;
    in.Expect('{');
    entry = ordered_json::object();
    Members([&](const std::string& key) {
      if (key == "dataBase64" && in.Peek() == '"') {
        auto data = std::make_unique<TStreamedEntryData>();
        EntryDecoder decoder(*data, spoolFolder);
        StreamString(decoder);
        decoder.Finish();
        streamed = std::move(data);
        entry[key] = nullptr;  // the data lives in the spool
      } else {
        entry[key] = CapturedValue();
        if (key == "dataBase64") streamed.reset();
      }
    });
    return streamed;
  }

  void Files(ordered_json& files, std::vector<std::unique_ptr<TStreamedEntryData>>& streamed) {
    in.Expect('[');
    files = ordered_json::array();
    streamed.clear();
    Sequence(']', [&] {
      if (in.Peek() == '{') {
        ordered_json entry;
        streamed.push_back(Entry(entry));
        files.push_back(std::move(entry));
      } else {
        files.push_back(CapturedValue());
        streamed.push_back(nullptr);
      }
    });
  }
};

TArchiveReader::TArchiveReader(std::function<std::string_view()> next, std::string spoolFolder)
    : input_(std::make_unique<Input>(std::move(next))), spoolFolder_(std::move(spoolFolder)) {}

TArchiveReader::~TArchiveReader() = default;

bool TArchiveReader::Read() {
  Parser parser{*input_, spoolFolder_};
  Input& in = *input_;
  try {
    if (in.Peek() == 0xEF) {  // a byte-order mark, which the JSON library skips
      in.Get();
      if (in.Get() != 0xBB || in.Get() != 0xBF) throw ParseError{};
    }
    in.SkipSpace();
    if (in.Peek() == '{') {
      in.Get();
      document_ = ordered_json::object();
      parser.Members([&](const std::string& key) {
        if (key == "files" && in.Peek() == '[') {
          std::vector<std::unique_ptr<TStreamedEntryData>> streamed;
          parser.Files(document_[key], streamed);
          streamed_ = std::move(streamed);
        } else {
          document_[key] = parser.CapturedValue();
          if (key == "files") streamed_.clear();
        }
      });
    } else {
      document_ = parser.CapturedValue();
    }
    in.SkipSpace();
    if (in.Peek() >= 0) throw ParseError{};
    return true;
  } catch (const ParseError&) {
    streamed_.clear();
    document_ = nullptr;
    return false;
  }
}

const TStreamedEntryData* TArchiveReader::Streamed(std::size_t index) const {
  return index < streamed_.size() ? streamed_[index].get() : nullptr;
}

void RemoveLeftoverSpoolFiles(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(kSpoolPrefix) && name.ends_with(kSpoolSuffix)) std::filesystem::remove(it->path(), ec);
  }
}

}  // namespace kodiva
