// Random string generation: seeding, xorshift32 draws and base64url encoding.
#include "paths/random_string.h"

#include <windows.h>

namespace {

// Sixty-four characters, so a six-bit index from 0 to 63 picks one; none of them is a path
// separator or otherwise barred from a Windows file name.
constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

uint32_t low32(uint64_t value) { return static_cast<uint32_t>(value); }
uint32_t high32(uint64_t value) { return static_cast<uint32_t>(value >> 32); }

}  // namespace

uint32_t random_seed(uint32_t process_id, int64_t counter, uint64_t address) {
  // Both halves of each 64-bit value are folded in; the low half of the address comes last, so a
  // partial of 5 with a low half of 3 gives 6, and with 5 gives 1.
  uint32_t partial = high32(address) ^ process_id ^ low32(static_cast<uint64_t>(counter)) ^
                     high32(static_cast<uint64_t>(counter));
  // xorshift32 must never start from 0.
  return partial == low32(address) ? 1u : partial ^ low32(address);
}

void draw_random_bytes(uint32_t seed, uint8_t bytes[8]) {
  uint32_t x = seed;
  for (int i = 0; i < 8; ++i) {
    // The unsigned shifts drop bits past 32, and each step can be undone, so a non-zero state
    // stays non-zero. Seed 1 becomes 0x2001, 0x2001, then 0x42021, giving the byte 0x21.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<uint8_t>(x);
  }
}

void encode_random_bytes(const uint8_t b[8], wchar_t output[kRandomStringLength + 1]) {
  const int index[kRandomStringLength] = {
      b[0] >> 2,
      ((b[0] & 3) << 4) | (b[1] >> 4),
      ((b[1] & 15) << 2) | (b[2] >> 6),
      b[2] & 63,
      b[3] >> 2,
      ((b[3] & 3) << 4) | (b[4] >> 4),
      ((b[4] & 15) << 2) | (b[5] >> 6),
      b[5] & 63,
      b[6] >> 2,
      ((b[6] & 3) << 4) | (b[7] >> 4),
      (b[7] & 15) << 2,
  };
  for (int i = 0; i < kRandomStringLength; ++i) output[i] = kAlphabet[index[i]];
  output[kRandomStringLength] = L'\0';
}

void make_random_string(wchar_t output[kRandomStringLength + 1]) {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  uint32_t seed = random_seed(GetCurrentProcessId(), counter.QuadPart,
                              static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&counter)));
  uint8_t bytes[8];
  draw_random_bytes(seed, bytes);
  encode_random_bytes(bytes, output);
}
