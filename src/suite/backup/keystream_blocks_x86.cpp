/*
 * Generates keystream blocks as SHA-256 of key, IV and a 64-bit counter with the x86 SHA
 * instructions. Create checks the sizes and the processor, then Prepare does the work that does
 * not depend on the counter and leaves it in State. For each block GenerateBlocks starts from
 * there, runs the other 52 rounds of the first compression and the 64 of the second, and writes 32
 * bytes. On other platforms Create returns null, so its caller needs another way to get the
 * blocks.
 */
#include "suite/backup/keystream_blocks_x86.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <cstring>

namespace kodiva {

#if defined(__x86_64__)

namespace {

// Lets these functions use the instructions without building the whole program for them, so they
// may run only after ProcessorHasShaInstructions has returned true.
#define KODIVA_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Aligned because RoundConstants loads with _mm_load_si128, which needs an address that is a
// multiple of 16.
alignas(16) constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The state in the instructions' order: (A, B, E, F) and (C, D, G, H).
struct HalfStates {
  __m128i abef;
  __m128i cdgh;
};

KODIVA_SHA_TARGET HalfStates FromWords(const std::uint32_t* h) {
  // From low lane to high, the shuffles give B A D C and H G F E; joining their halves gives F E B
  // A and H G D C, the layout sha256rnds2 expects.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
  __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
  return {_mm_alignr_epi8(abcd, efgh, 8), _mm_blend_epi16(efgh, abcd, 0xF0)};
}

// The eight state words, big-endian, as the digest's 32 bytes.
KODIVA_SHA_TARGET void StoreDigest(const HalfStates& s, unsigned char* out) {
  __m128i feba = _mm_shuffle_epi32(s.abef, 0x1B);
  __m128i dchg = _mm_shuffle_epi32(s.cdgh, 0xB1);
  __m128i dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  __m128i hgfe = _mm_alignr_epi8(dchg, feba, 8);
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(dcba, swap));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(hgfe, swap));
}

KODIVA_SHA_TARGET inline void FourRounds(HalfStates& s, __m128i wk) {
  // Two rounds return the new A, B, E, F, and the old ones become C, D, G, H. So the two fields
  // trade roles after the first call and are back in place after the second, which takes the upper
  // two words of wk.
  s.cdgh = _mm_sha256rnds2_epu32(s.cdgh, s.abef, wk);
  s.abef = _mm_sha256rnds2_epu32(s.abef, s.cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

KODIVA_SHA_TARGET inline __m128i NextSchedule(__m128i w4, __m128i w3, __m128i w2, __m128i w1) {
  // For word 16 the terms are words 0 and 1 in msg1, word 9 from the alignr and word 14 in msg2.
  // msg2 comes last, as words 18 and 19 depend on the new 16 and 17.
  __m128i x = _mm_add_epi32(_mm_sha256msg1_epu32(w4, w3), _mm_alignr_epi8(w1, w2, 4));
  return _mm_sha256msg2_epu32(x, w1);
}

KODIVA_SHA_TARGET inline __m128i RoundConstants(int group) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group));
}

}  // namespace

struct KeystreamBlocksX86::State {
  // Kept although their rounds are done, because the schedule from word 16 on still draws on them.
  __m128i keyIvWords[3];       // message words 0-11 of the first block
  HalfStates afterKeyIv;       // the state after the 12 rounds over them
  HalfStates initial;
  __m128i paddingWk[16];       // the second block's schedule plus round constants
};

namespace {

KODIVA_SHA_TARGET void Prepare(KeystreamBlocksX86::State& state, std::string_view key, std::string_view iv) {
  unsigned char head[48];
  // Copies 32 and 16 bytes whatever the views hold, so Create checks the sizes first.
  std::memcpy(head, key.data(), 32);
  std::memcpy(head + 32, iv.data(), 16);
  const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  state.initial = FromWords(kInitialHash);
  state.afterKeyIv = state.initial;
  for (int g = 0; g < 3; ++g) {
    state.keyIvWords[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(head + 16 * g)), swap);
    FourRounds(state.afterKeyIv, _mm_add_epi32(state.keyIvWords[g], RoundConstants(g)));
  }
  // The second block: zeros and the message length, 56 bytes = 448 bits, in its last word.
  __m128i w[16];
  w[0] = w[1] = w[2] = _mm_setzero_si128();
  w[3] = _mm_set_epi32(448, 0, 0, 0);
  for (int g = 4; g < 16; ++g) w[g] = NextSchedule(w[g - 4], w[g - 3], w[g - 2], w[g - 1]);
  for (int g = 0; g < 16; ++g) state.paddingWk[g] = _mm_add_epi32(w[g], RoundConstants(g));
}

constexpr int kLanes = 2;

// SHA extensions, SSE4.1 and SSSE3, from CPUID (the same with every compiler).
bool ProcessorHasShaInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  bool ssse3 = c & (1u << 9);
  bool sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  bool sha = b & (1u << 29);
  return ssse3 && sse41 && sha;
}

KODIVA_SHA_TARGET void GenerateBlocks(const KeystreamBlocksX86::State& state, std::uint64_t first, std::size_t count,
                                      unsigned char* out) {
  std::size_t done = 0;
  while (done < count) {
    // An odd count ends with a single lane: 5 blocks go as 2, 2 and 1.
    int lanes = count - done >= kLanes ? kLanes : 1;
    HalfStates s[kLanes];
    __m128i w[kLanes][4];  // the last four groups of the schedule, in a ring
    for (int l = 0; l < lanes; ++l) {
      std::uint64_t counter = first + done + static_cast<std::uint64_t>(l);
      s[l] = state.afterKeyIv;
      w[l][0] = state.keyIvWords[0];
      w[l][1] = state.keyIvWords[1];
      w[l][2] = state.keyIvWords[2];
      // Words 12-15: the counter, big-endian, then the padding's leading one bit.
      w[l][3] = _mm_set_epi32(0, static_cast<int>(0x80000000u), static_cast<int>(counter & 0xFFFFFFFFu),
                              static_cast<int>(counter >> 32));
    }
    for (int g = 3; g < 16; ++g) {
      for (int l = 0; l < lanes; ++l) {
        // The oldest group makes room for the new one: at g = 4, slot 0 changes from words 0-3 to
        // words 16-19.
        if (g >= 4) w[l][g % 4] = NextSchedule(w[l][g % 4], w[l][(g + 1) % 4], w[l][(g + 2) % 4], w[l][(g + 3) % 4]);
        FourRounds(s[l], _mm_add_epi32(w[l][g % 4], RoundConstants(g)));
      }
    }
    HalfStates middle[kLanes];
    for (int l = 0; l < lanes; ++l) {
      // SHA-256 adds the state from before round 0, hence initial and not afterKeyIv. The sum is
      // kept, as the second block starts from it and adds it again at the end.
      middle[l] = {_mm_add_epi32(s[l].abef, state.initial.abef), _mm_add_epi32(s[l].cdgh, state.initial.cdgh)};
      s[l] = middle[l];
    }
    for (int g = 0; g < 16; ++g)
      for (int l = 0; l < lanes; ++l) FourRounds(s[l], state.paddingWk[g]);
    for (int l = 0; l < lanes; ++l) {
      HalfStates digest = {_mm_add_epi32(s[l].abef, middle[l].abef), _mm_add_epi32(s[l].cdgh, middle[l].cdgh)};
      StoreDigest(digest, out + 32 * (done + static_cast<std::size_t>(l)));
    }
    done += static_cast<std::size_t>(lanes);
  }
}

}  // namespace

std::unique_ptr<KeystreamBlocksX86> KeystreamBlocksX86::Create(std::string_view key, std::string_view iv) {
  if (key.size() != 32 || iv.size() != 16) return nullptr;
  // Has to precede Prepare, which already runs SHA instructions.
  if (!ProcessorHasShaInstructions()) return nullptr;
  auto state = std::make_unique<State>();
  Prepare(*state, key, iv);
  return std::make_unique<KeystreamBlocksX86>(std::move(state));
}

void KeystreamBlocksX86::Generate(std::uint64_t first, std::size_t count, unsigned char* out) const {
  GenerateBlocks(*state_, first, count, out);
}

#else

struct KeystreamBlocksX86::State {};

std::unique_ptr<KeystreamBlocksX86> KeystreamBlocksX86::Create(std::string_view, std::string_view) { return nullptr; }
void KeystreamBlocksX86::Generate(std::uint64_t, std::size_t, unsigned char*) const {}

#endif

KeystreamBlocksX86::KeystreamBlocksX86(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is complete, because unique_ptr needs that to delete it.
KeystreamBlocksX86::~KeystreamBlocksX86() = default;

}  // namespace kodiva
