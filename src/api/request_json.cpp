#include "api/request_json.h"

#include <utility>
#include <vector>

#include "api/json_bytes.h"

namespace kodiva {

namespace {

// Builds the document from the parser's events the way the library's own builder does (a
// repeated key keeps its first place and takes the last value), except that strings are moved.
class MovingDocumentBuilder {
 public:
  using string_t = ordered_json::string_t;

  explicit MovingDocumentBuilder(ordered_json& root) : root_(root) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool value) { return Put(value); }
  bool number_integer(ordered_json::number_integer_t value) { return Put(value); }
  bool number_unsigned(ordered_json::number_unsigned_t value) { return Put(value); }
  bool number_float(ordered_json::number_float_t value, const string_t&) { return Put(value); }
  bool string(string_t& value) { return Put(std::move(value)); }
  bool binary(ordered_json::binary_t& value) { return Put(std::move(value)); }

  bool start_object(std::size_t) {
    open_.push_back(Place(ordered_json::object()));
    return true;
  }
  bool key(string_t& name) {
    member_ = &(*open_.back())[std::move(name)];
    return true;
  }
  bool end_object() {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    open_.push_back(Place(ordered_json::array()));
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception&) {
    return false;
  }

 private:
  template <class Value>
  bool Put(Value&& value) {
    Place(ordered_json(std::forward<Value>(value)));
    return true;
  }

  ordered_json* Place(ordered_json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    ordered_json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  ordered_json& root_;
  std::vector<ordered_json*> open_;  // the objects and arrays not yet closed, innermost last
  ordered_json* member_ = nullptr;   // where the value after a key goes
};


// Reads the common request body several times faster than the library on long strings (an
// uploaded statement), by copying plain runs of a string in one go. It takes only what it is
// sure of and gives up on anything else (a \u escape, a byte-order mark, anything malformed),
// and the library then reads the body instead: so it never takes what the library refuses,
// and the document it builds is the library's. Numbers are read by the library too.
class FastReader {
 public:
  explicit FastReader(std::string_view text) : text_(text) {}

  std::optional<ordered_json> Read() {
    ordered_json root;
    std::vector<ordered_json*> open;  // the objects and arrays not yet closed, innermost last
    std::string key;                  // the key of the value about to be placed in an object
    // Places a value where the text has reached; for an object or array, it is the one now open.
    auto place = [&](ordered_json value) -> ordered_json* {
      if (open.empty()) return &(root = std::move(value));
      ordered_json& container = *open.back();
      if (container.is_array()) {
        container.push_back(std::move(value));
        return &container.back();
      }
      ordered_json& member = container[key];
      member = std::move(value);
      return &member;
    };
    for (;;) {
      // A value.
      if (!SkipSpace()) return std::nullopt;
      char c = text_[pos_];
      bool opened = false;
      if (c == '{' || c == '[') {
        ++pos_;
        open.push_back(place(c == '{' ? ordered_json::object() : ordered_json::array()));
        opened = true;
      } else if (c == '"') {
        std::string text;
        if (!ReadString(text)) return std::nullopt;
        place(std::move(text));
      } else {
        std::optional<ordered_json> scalar = ReadScalar();
        if (!scalar) return std::nullopt;
        place(std::move(*scalar));
      }
      // What follows: the end of the text, closing brackets, then a comma unless a container
      // has just been opened, and in an object the next key.
      for (;;) {
        if (open.empty()) return SkipSpace() ? std::nullopt : std::optional<ordered_json>(std::move(root));
        if (!SkipSpace()) return std::nullopt;
        const bool inObject = open.back()->is_object();
        c = text_[pos_];
        if (c == (inObject ? '}' : ']')) {
          ++pos_;
          open.pop_back();
          opened = false;
          continue;
        }
        if (!opened) {
          if (c != ',') return std::nullopt;
          ++pos_;
        }
        if (inObject) {
          if (!SkipSpace() || text_[pos_] != '"') return std::nullopt;
          key.clear();
          if (!ReadString(key) || !SkipSpace() || text_[pos_] != ':') return std::nullopt;
          ++pos_;
        }
        break;
      }
    }
  }

 private:
  // Skips whitespace; false at the end of the text.
  bool SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
    return pos_ < text_.size();
  }

  // Reads the string starting at the quote under pos_ into out.
  bool ReadString(std::string& out) {
    using namespace json_bytes;
    ++pos_;
    for (;;) {
      const std::size_t runStart = pos_;
      pos_ += PlainBytesFrom(text_, pos_);
      while (pos_ < text_.size() && kByteKinds[static_cast<unsigned char>(text_[pos_])] == ByteKind::kPlain) ++pos_;
      out.append(text_.data() + runStart, pos_ - runStart);
      // A long string (a statement) gets room for the rest of the body at once, instead of
      // being copied to a larger block again and again as it grows.
      if (out.size() >= kLongString && out.capacity() < out.size() + (text_.size() - pos_))
        out.reserve(out.size() + (text_.size() - pos_));
      if (pos_ >= text_.size()) return false;
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (pos_ + 1 >= text_.size()) return false;
        switch (text_[pos_ + 1]) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          default: return false;  // \u, or not an escape at all
        }
        pos_ += 2;
        continue;
      }
      if (c < 0x20) return false;
      const std::size_t length = Utf8SequenceLength(text_, pos_);
      if (length == 0) return false;
      out.append(text_.data() + pos_, length);
      pos_ += length;
    }
  }

  // A number, true, false or null, read by the library from its own characters.
  std::optional<ordered_json> ReadScalar() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\0' && std::strchr("+-.0123456789Eeaflnrstu", text_[pos_]) != nullptr)
      ++pos_;
    if (pos_ == start) return std::nullopt;
    ordered_json value = ordered_json::parse(text_.substr(start, pos_ - start), nullptr, false);
    if (value.is_discarded() || value.is_structured() || value.is_string()) return std::nullopt;
    return value;
  }

  static constexpr std::size_t kLongString = 64 * 1024;
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<ordered_json> ParseRequestJson(std::string_view body) {
  if (std::optional<ordered_json> read = FastReader(body).Read()) return read;
  ordered_json document;
  MovingDocumentBuilder builder(document);
  if (!ordered_json::sax_parse(body, &builder)) return std::nullopt;
  return document;
}

}  // namespace kodiva
