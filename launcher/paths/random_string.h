// The 11-character base64url random string of the {RANDOM} key.
#pragma once
#include <cstdint>

inline constexpr int kRandomStringLength = 11;

// Seed from the process identifier, the performance counter and a stack address; never 0.
uint32_t random_seed(uint32_t process_id, int64_t counter, uint64_t address);
// Eight xorshift32 (13, 17, 5) draws from `seed`, keeping the low byte of each.
void draw_random_bytes(uint32_t seed, uint8_t bytes[8]);
// base64url of the eight bytes, without padding: 11 characters and a terminator.
void encode_random_bytes(const uint8_t bytes[8], wchar_t output[kRandomStringLength + 1]);
void make_random_string(wchar_t output[kRandomStringLength + 1]);
