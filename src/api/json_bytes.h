#pragma once
// The bytes of JSON text that need a closer look, shared by the reply writer and the request
// reader: both copy the plain ASCII between them in one go.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kodiva::json_bytes {

// What a byte in a JSON string asks for: copy it as it is, a closer look (an escape, a quote,
// a control character), or a check of the UTF-8 sequence it starts.
enum class ByteKind : std::uint8_t { kPlain, kEscape, kMultiByte };

inline constexpr std::array<ByteKind, 256> kByteKinds = [] {
  std::array<ByteKind, 256> kinds{};
  for (int c = 0; c < 256; ++c)
    kinds[c] = c < 0x20 || c == '"' || c == '\\' ? ByteKind::kEscape
               : c < 0x80                        ? ByteKind::kPlain
                                                 : ByteKind::kMultiByte;
  return kinds;
}();

inline bool IsContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one (overlong
// forms, surrogates and code points past U+10FFFF included).
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  auto at = [&](std::size_t k) -> unsigned char { return i + k < text.size() ? text[i + k] : 0; };
  unsigned char lead = at(0);
  if (lead >= 0xC2 && lead <= 0xDF) return IsContinuation(at(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return IsContinuation(at(1), low, high) && IsContinuation(at(2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return IsContinuation(at(1), low, high) && IsContinuation(at(2)) && IsContinuation(at(3)) ? 4 : 0;
  }
  return 0;
}

// Marks the bytes of word (read little-endian) that are a control character, a quote, a
// backslash or not ASCII: the bytes to look at one by one. Zero when there is none; otherwise
// its lowest set bit is the high bit of the first such byte (bits above it may be set
// wrongly, by the borrow of the subtraction).
inline std::uint64_t LookMask(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  auto hasZeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t belowSpace = (word - kOnes * 0x20) & ~word & kHighs;
  return (word & kHighs) | belowSpace | hasZeroByte(word ^ (kOnes * '"')) | hasZeroByte(word ^ (kOnes * '\\'));
}

// How many bytes of text from i on need no look, stopping at most a few bytes short of the end
// (the rest are looked at one by one).
static_assert(std::endian::native == std::endian::little, "the first marked byte is the lowest one");
inline std::size_t PlainBytesFrom(std::string_view text, std::size_t i) {
  const std::size_t start = i;
  std::uint64_t word;
  while (i + sizeof word <= text.size()) {
    std::memcpy(&word, text.data() + i, sizeof word);
    if (std::uint64_t mask = LookMask(word)) return i - start + static_cast<std::size_t>(std::countr_zero(mask) / 8);
    i += sizeof word;
  }
  return i - start;
}

}  // namespace kodiva::json_bytes
