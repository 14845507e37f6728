#pragma once
// Writes a JSON document straight into one text, member by member, or a whole tree at once;
// every reply is written through it. The output is byte for byte what the JSON library's
// dump gives for the same tree: compact, UTF-8 kept, invalid UTF-8 from stored data replaced.
// Texts are copied run by run, not byte by byte, between the characters that need an escape.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/json_reply.h"

namespace kodiva {

// A member's name written once, quoted and escaped, for the writer to copy as it is: a list
// writes the same names row after row.
class JsonKey {
 public:
  explicit JsonKey(std::string_view name);
  JsonKey(const char* name) : JsonKey(std::string_view(name)) {}
  const std::string& Written() const { return written_; }

 private:
  std::string written_;  // "name":
};

class JsonTextWriter {
 public:
  explicit JsonTextWriter(std::string& out);
  ~JsonTextWriter();
  JsonTextWriter(const JsonTextWriter&) = delete;
  JsonTextWriter& operator=(const JsonTextWriter&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // A member's name; its value follows.
  void Key(std::string_view name);
  void Key(const char* name) { Key(std::string_view(name)); }
  void Key(const JsonKey& key);

  void Text(std::string_view text);
  void Real(double value);
  void Integer(std::int64_t value);
  void Bool(bool value);
  // A value already built as a tree.
  void Value(const ordered_json& value);

 private:
  struct Impl;
  Impl& Library();
  void BeforeValue();
  void WriteText(std::string_view text);
  void Open(char bracket);
  void Close(char bracket);

  std::string& out_;
  std::unique_ptr<Impl> impl_;  // made when first needed: most replies never need it
  std::vector<char> firstInLevel_;  // one per open object or array: whether nothing is in it yet
  bool afterKey_ = false;
};

// text escaped as the inside of a JSON string (without the quotes), as the writer escapes it.
std::string JsonStringInside(std::string_view text);

}  // namespace kodiva
