#include "api/request_json.h"

#include <utility>
#include <vector>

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

}  // namespace

std::optional<ordered_json> ParseRequestJson(std::string_view body) {
  ordered_json document;
  MovingDocumentBuilder builder(document);
  if (!ordered_json::sax_parse(body, &builder)) return std::nullopt;
  return document;
}

}  // namespace kodiva
