#include "common/base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace kodiva {

void AppendBase64(std::string& out, std::string_view bytes) {
  // EVP_EncodeBlock takes an int length: encode in pieces that are a multiple of 3 bytes.
  constexpr std::size_t kPiece = 3 * 1024 * 1024;
  std::size_t start = out.size();
  out.resize(start + 4 * ((bytes.size() + 2) / 3) + 1);  // +1: the encoder's closing NUL
  for (std::size_t done = 0; done < bytes.size(); done += kPiece) {
    std::size_t length = std::min(kPiece, bytes.size() - done);
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                                  reinterpret_cast<const unsigned char*>(bytes.data() + done), static_cast<int>(length));
    start += static_cast<std::size_t>(written);
  }
  out.resize(start);
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  AppendBase64(out, bytes);
  return out;
}

}  // namespace kodiva
