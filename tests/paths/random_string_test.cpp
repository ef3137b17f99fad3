// The random string: seed rule, xorshift32 draws, base64url text.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "paths/random_string.h"

namespace {

// Follows a random string from its seed through eight drawn bytes to eleven characters of text.
// Each stage is tested alone with fixed input, then make_random_string is checked as a whole,
// where only length and characters can be predicted. A character's position in this alphabet is
// the six-bit value it encodes.
constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Index a multiple of 4: the last character carries four bits and two zero bits.
constexpr wchar_t kLastCharacters[] = L"AEIMQUYcgkosw048";

std::wstring encode(const uint8_t (&bytes)[8]) {
  wchar_t text[kRandomStringLength + 1];
  encode_random_bytes(bytes, text);
  return text;
}

// Each byte is the low byte of one draw: with shifts 13, 17 and 5, seed 1 first becomes
// 0x00042021, which gives 0x21.
TEST(RandomString, SeedOneDrawsTheKnownBytes) {
  uint8_t bytes[8];
  draw_random_bytes(1, bytes);
  const uint8_t expected[8] = {0x21, 0x01, 0xC5, 0x4F, 0xD1, 0xD0, 0x1A, 0xB2};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
  EXPECT_EQ(encode(expected), L"IQHFT9HQGrI");  // base64url of those bytes, padding dropped
}

// Eight bytes are 64 bits: ten characters of six bits, then four bits followed by two zeros. All
// ones therefore end in 111100, index 60, the character 8.
TEST(RandomString, EncodesAsBase64UrlWithoutPadding) {
  struct {
    uint8_t bytes[8];
    const wchar_t* text;
  } rows[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, L"AAAAAAAAAAA"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, L"__________8"},
      {{0xFB, 0xEF, 0xBE, 0xFB, 0xEF, 0xBE, 0xF8, 0x3F}, L"---------D8"},
      {{'K', 'o', 'r', 'v', 'e', 'l', '!', '?'}, L"S29ydmVsIT8"},
  };
  for (const auto& row : rows) EXPECT_EQ(encode(row.bytes), row.text);
}

TEST(RandomString, SeedIsTheXorOfItsTermsWithOneInPlaceOfZero) {
  struct {
    uint32_t process_id;
    int64_t counter;
    uint64_t address;
    uint32_t seed;
  } rows[] = {
      {0x1234, 0x0000000200000003, 0x0000000400000005, 0x1234},  // 2 ^ 3 ^ 4 ^ 5 is 0
      {0, -1, 0, 1},                                             // counter halves cancel: 0, so 1
      {4, 0, 0x0000000100000005, 1},                             // 1 ^ 4 equals the low address half: 0, so 1
      {0, 0, 0, 1},
      {0xDEADBEEF, 0, 0x00007FF0DEADBEEF, 0x7FF0},  // the process id cancels the low half
  };
  for (const auto& row : rows) {
    EXPECT_EQ(random_seed(row.process_id, row.counter, row.address), row.seed)
        << row.process_id << " " << row.counter << " " << row.address;
  }
}

// Walks through each value of the last byte; 0x3F leaves 1111, shifted to index 60, so the text
// ends in 8.
TEST(RandomString, LastCharacterCarriesOnlyFourBits) {
  for (int last = 0; last < 256; ++last) {
    const uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(last)};
    std::wstring text = encode(bytes);
    EXPECT_NE(std::wcschr(kLastCharacters, text[10]), nullptr) << last;
  }
}

TEST(RandomString, MadeStringsAreElevenAlphabetCharacters) {
  for (int i = 0; i < 200; ++i) {
    wchar_t text[kRandomStringLength + 2];
    // This element lies just behind the terminator, so the mark is lost if one character too many
    // is written.
    text[kRandomStringLength + 1] = L'#';
    make_random_string(text);
    // Checked before the searches below, because wcschr also finds the terminator and would accept
    // a null character.
    ASSERT_EQ(std::wcslen(text), 11u) << i;
    ASSERT_EQ(text[kRandomStringLength + 1], L'#');
    for (int k = 0; k < kRandomStringLength; ++k) {
      ASSERT_NE(std::wcschr(kAlphabet, text[k]), nullptr) << i;
      ASSERT_EQ(std::wcschr(L"=+/", text[k]), nullptr) << i;
    }
    ASSERT_NE(std::wcschr(kLastCharacters, text[10]), nullptr) << i;
  }
}

}  // namespace
