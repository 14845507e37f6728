/*
 * Looks up keys in a parsed JSON object and converts the values without throwing on a missing key
 * or another type. The typed readers go through Find, which returns null for an absent key or a
 * body that is not an object, and then test the type before reading. TakeText alone alters the
 * body.
 */
#include "common/json_read.h"

#include <cmath>
#include <limits>

namespace kodiva {

const nlohmann::ordered_json* JsonBody::Find(const std::string& key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

bool JsonBody::Has(const std::string& key) const { return Find(key) != nullptr; }

std::string JsonBody::Text(const std::string& key, const std::string& fallback) const {
  const auto* value = Find(key);
  return value && value->is_string() ? value->get<std::string>() : fallback;
}

std::string JsonBody::TakeText(const std::string& key, const std::string& fallback) const {
  // Falls back to a copy when the body is read-only. The key must be known to exist before
  // operator[] below, which would otherwise insert it.
  if (!changeable_ || !Find(key) || !Find(key)->is_string()) return Text(key, fallback);
  return std::move((*changeable_)[key].get_ref<std::string&>());
}

double JsonBody::Number(const std::string& key, double fallback) const {
  const auto* value = Find(key);
  return value && value->is_number() ? value->get<double>() : fallback;
}

std::int32_t JsonBody::Integer(const std::string& key, std::int32_t fallback) const {
  const auto* value = Find(key);
  if (!value || !value->is_number()) return fallback;
  if (value->is_number_integer()) {
    // Unsigned values are compared as uint64 first: read as int64, a number above its maximum
    // would turn negative and end at the wrong limit.
    if (value->is_number_unsigned()) {
      auto n = value->get<std::uint64_t>();
      return n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                 ? std::numeric_limits<std::int32_t>::max()
                 : static_cast<std::int32_t>(n);
    }
    auto n = value->get<std::int64_t>();
    if (n > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (n < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(n);
  }
  // So 2.5 gives 2 and 3.5 gives 4.
  double rounded = std::nearbyint(value->get<double>());  // the default rounding mode sends halves to even
  // The range is checked before the cast, since casting an out-of-range double is undefined. The
  // negated test also catches NaN, which gives the maximum.
  if (!(rounded < 2147483648.0)) return std::numeric_limits<std::int32_t>::max();
  if (!(rounded >= -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

bool JsonBody::Flag(const std::string& key, bool fallback) const {
  const auto* value = Find(key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

}  // namespace kodiva
