/*
 * Walks the raw query piece by piece and returns at the first matching name. For "a=1&B=2" and
 * "b", the second piece starts at 4 and yields "2"; "a=x=y" yields "x=y", and a name without "="
 * yields empty text.
 */
#include "common/query_param.h"

#include "common/text.h"

namespace kodiva {

std::string QueryParam(const std::string& query, const std::string& name) {
  std::string wanted = ToLower(name);
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string piece = query.substr(start, end - start);
    std::size_t equals = piece.find('=');
    if (ToLower(piece.substr(0, equals)) == wanted)
      return equals == std::string::npos ? std::string() : piece.substr(equals + 1);
    start = end + 1;
  }
  return {};
}

}  // namespace kodiva
