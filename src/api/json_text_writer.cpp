#include "api/json_text_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "api/json_bytes.h"

namespace kodiva {

namespace {

using namespace json_bytes;

void AppendEscape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      constexpr char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(escape, sizeof escape);
    }
  }
}

// Appends text as a JSON string, copying each run that needs no escape in one go. False when
// the text holds invalid UTF-8; what was appended is then to be discarded.
bool AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t runStart = 0, i = 0;
  while (i < text.size()) {
    i += PlainBytesFrom(text, i);  // plain ASCII goes by eight bytes at a time
    if (i >= text.size()) break;
    unsigned char c = text[i];
    switch (kByteKinds[c]) {
      case ByteKind::kPlain: ++i; break;
      case ByteKind::kMultiByte: {
        std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
        break;
      }
      case ByteKind::kEscape:
        out.append(text.data() + runStart, i - runStart);
        if (c == '"' || c == '\\') {
          out += '\\';  // and the character itself starts the next run: markup is full of quotes
          runStart = i++;
        } else {
          AppendEscape(out, c);
          runStart = ++i;
        }
        break;
    }
  }
  out.append(text.data() + runStart, i - runStart);
  out += '"';
  return true;
}

// The library writes a whole number below 10^15 as its digits and ".0"; written here without
// its search for the shortest digits. False for any other number, which the library writes.
bool AppendWholeNumber(std::string& out, double value) {
  if (!(std::fabs(value) < 1e15) || value != std::trunc(value)) return false;
  if (value == 0 && std::signbit(value)) {
    out += "-0.0";
    return true;
  }
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value));
  out.append(digits, end);
  out += ".0";
  return true;
}

}  // namespace

JsonKey::JsonKey(std::string_view name) {
  JsonTextWriter writer(written_);
  writer.Key(name);
}

// Numbers and invalid UTF-8 go through the JSON library's own serializer, the one dump()
// uses, so they come out exactly as in a whole-tree dump.
struct JsonTextWriter::Impl {
  explicit Impl(std::string& out)
      : serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                   nlohmann::json::error_handler_t::replace) {}

  void Dump(const ordered_json& value) { serializer.dump(value, false, false, 0); }

  nlohmann::detail::serializer<ordered_json> serializer;
};

JsonTextWriter::JsonTextWriter(std::string& out) : out_(out) {}

JsonTextWriter::~JsonTextWriter() = default;

JsonTextWriter::Impl& JsonTextWriter::Library() {
  if (!impl_) impl_ = std::make_unique<Impl>(out_);
  return *impl_;
}

void JsonTextWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (firstInLevel_.empty()) return;
  if (!firstInLevel_.back()) out_ += ',';
  firstInLevel_.back() = 0;
}

void JsonTextWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  firstInLevel_.push_back(1);
}

void JsonTextWriter::Close(char bracket) {
  firstInLevel_.pop_back();
  out_ += bracket;
}

void JsonTextWriter::BeginObject() { Open('{'); }
void JsonTextWriter::EndObject() { Close('}'); }
void JsonTextWriter::BeginArray() { Open('['); }
void JsonTextWriter::EndArray() { Close(']'); }

void JsonTextWriter::Key(std::string_view name) {
  BeforeValue();
  WriteText(name);
  out_ += ':';
  afterKey_ = true;
}

void JsonTextWriter::Key(const JsonKey& key) {
  BeforeValue();
  out_ += key.Written();
  afterKey_ = true;
}

void JsonTextWriter::Text(std::string_view text) {
  BeforeValue();
  WriteText(text);
}

void JsonTextWriter::WriteText(std::string_view text) {
  std::size_t mark = out_.size();
  if (AppendQuoted(out_, text)) return;
  out_.resize(mark);
  Library().Dump(ordered_json(std::string(text)));
}

void JsonTextWriter::Real(double value) {
  BeforeValue();
  if (!AppendWholeNumber(out_, value)) Library().Dump(ordered_json(value));
}

void JsonTextWriter::Integer(std::int64_t value) {
  BeforeValue();
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out_.append(digits, end);
}

void JsonTextWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonTextWriter::Value(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::object:
      BeginObject();
      for (const auto& [key, member] : value.items()) {
        Key(key);
        Value(member);
      }
      EndObject();
      return;
    case ordered_json::value_t::array:
      BeginArray();
      for (const ordered_json& element : value) Value(element);
      EndArray();
      return;
    case ordered_json::value_t::string: Text(value.get_ref<const std::string&>()); return;
    case ordered_json::value_t::boolean: Bool(value.get<bool>()); return;
    case ordered_json::value_t::number_integer: Integer(value.get<std::int64_t>()); return;
    case ordered_json::value_t::number_float: Real(value.get<double>()); return;
    default:
      BeforeValue();
      Library().Dump(value);
  }
}

std::string JsonStringInside(std::string_view text) {
  std::string quoted;
  {
    JsonTextWriter writer(quoted);
    writer.Text(text);
  }
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace kodiva
