#include "api/json_text_writer.h"

namespace kodiva {

// Scalars go through the JSON library's own serializer, the one dump() uses, so numbers,
// escapes and the replacement of invalid UTF-8 come out exactly as in a whole-tree dump.
struct JsonTextWriter::Impl {
  explicit Impl(std::string& out)
      : serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                   nlohmann::json::error_handler_t::replace) {}

  void Dump(const ordered_json& value) { serializer.dump(value, false, false, 0); }

  nlohmann::detail::serializer<ordered_json> serializer;
  ordered_json text = std::string();  // reused for every text, so no text is copied twice
};

JsonTextWriter::JsonTextWriter(std::string& out) : out_(out), impl_(std::make_unique<Impl>(out)) {}

JsonTextWriter::~JsonTextWriter() = default;

void JsonTextWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (firstInLevel_.empty()) return;
  if (!firstInLevel_.back()) out_ += ',';
  firstInLevel_.back() = false;
}

void JsonTextWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  firstInLevel_.push_back(true);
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

void JsonTextWriter::Text(std::string_view text) {
  BeforeValue();
  WriteText(text);
}

void JsonTextWriter::WriteText(std::string_view text) {
  impl_->text.get_ref<std::string&>().assign(text);
  impl_->Dump(impl_->text);
}

void JsonTextWriter::Real(double value) { Value(ordered_json(value)); }
void JsonTextWriter::Integer(std::int64_t value) { Value(ordered_json(value)); }
void JsonTextWriter::Bool(bool value) { Value(ordered_json(value)); }

void JsonTextWriter::Value(const ordered_json& value) {
  BeforeValue();
  impl_->Dump(value);
}

}  // namespace kodiva
