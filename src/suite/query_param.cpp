/*
 * Walks the raw query piece by piece and returns the first match's value as it stands.
 */
#include "suite/query_param.h"

#include "common/text.h"

namespace kodiva {

std::string QueryParam(const std::string& query, const std::string& name) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string piece = query.substr(start, end - start);
    std::size_t eq = piece.find('=');
    std::string key = piece.substr(0, eq);
    // A name without "=" matches too: "a&a=1" asked for "a" gives empty text.
    if (ToLower(key) == ToLower(name)) return eq == std::string::npos ? "" : piece.substr(eq + 1);
    start = end + 1;
  }
  return "";
}

}  // namespace kodiva
