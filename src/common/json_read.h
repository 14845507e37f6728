#pragma once
// Reads a request's JSON object leniently: a key whose value has another JSON type than
// expected counts as absent and gives the default. Keys match exactly, with case.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace kodiva {

class JsonBody {
 public:
  explicit JsonBody(const nlohmann::ordered_json& object) : object_(object) {}
  // A body the routes may take large texts out of instead of copying them.
  explicit JsonBody(nlohmann::ordered_json& object) : object_(object), changeable_(&object) {}

  const nlohmann::ordered_json& Object() const { return object_; }
  bool Has(const std::string& key) const;
  std::string Text(const std::string& key, const std::string& fallback) const;
  double Number(const std::string& key, double fallback) const;
  // Any JSON number, rounded to the nearest integer with halves to even, kept within
  // the 32-bit range.
  std::int32_t Integer(const std::string& key, std::int32_t fallback) const;
  bool Flag(const std::string& key, bool fallback) const;
  // Text(), moving the text out of a body that may be changed (the key then holds "").
  std::string TakeText(const std::string& key, const std::string& fallback) const;

  // Two spellings of one key: the snake-case key is read first and becomes the default
  // of the camel-case key, so the camel-case key wins when both are sent.
  std::string Text(const std::string& camel, const std::string& snake, const std::string& fallback) const {
    return Text(camel, Text(snake, fallback));
  }
  double Number(const std::string& camel, const std::string& snake, double fallback) const {
    return Number(camel, Number(snake, fallback));
  }
  std::int32_t Integer(const std::string& camel, const std::string& snake, std::int32_t fallback) const {
    return Integer(camel, Integer(snake, fallback));
  }
  bool Flag(const std::string& camel, const std::string& snake, bool fallback) const {
    return Flag(camel, Flag(snake, fallback));
  }

 private:
  const nlohmann::ordered_json* Find(const std::string& key) const;
  const nlohmann::ordered_json& object_;
  nlohmann::ordered_json* changeable_ = nullptr;
};

}  // namespace kodiva
