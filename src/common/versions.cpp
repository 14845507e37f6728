/*
 * Splits each version into three numbers and compares them from left to right, the first
 * difference deciding. Comparing numbers rather than text puts 1.10 above 1.9.
 */
#include "common/versions.h"

#include <array>
#include <cstdint>

#include "common/text.h"

namespace kodiva {

namespace {

// A component's value: its decimal digits, 0 when it is not a plain number.
std::int64_t ComponentValue(std::string_view text) {
  // 18 digits always fit in an int64, so the loop below cannot overflow; longer components count
  // as 0.
  if (text.empty() || text.size() > 18) return 0;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::array<std::int64_t, 3> Components(std::string_view version) {
  // This copy must outlive rest, which is a view into it.
  std::string text = Trim(version);
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
  std::array<std::int64_t, 3> parts{0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t dot = rest.find('.');
    // Any non-digit voids the whole component: "1.2.3-beta" gives 1, 2, 0.
    parts[i] = ComponentValue(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  auto x = Components(a);
  auto y = Components(b);
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] > y[i]) return 1;
    if (x[i] < y[i]) return -1;
  }
  return 0;
}

}  // namespace kodiva
