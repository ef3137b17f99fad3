// The SHA-256 behind the payload id (contract/payload_digest.h), which launcher and packer
// share: FIPS 180-4's own examples, fed whole and in pieces that cross the 64-byte blocks.
#include <gtest/gtest.h>

#include <string>

#include "contract/payload_digest.h"

namespace {

std::string hex_of(const unsigned char* bytes, size_t count) {
  std::string text;
  const char* digits = "0123456789abcdef";
  for (size_t i = 0; i < count; ++i) text += {digits[bytes[i] >> 4], digits[bytes[i] & 0xF]};
  return text;
}

std::string sha256_in_pieces(const std::string& message, size_t piece) {
  Sha256 digest;
  for (size_t at = 0; at < message.size(); at += piece)
    digest.update(message.data() + at, std::min(piece, message.size() - at));
  unsigned char out[kSha256Size];
  digest.finish(out);
  return hex_of(out, sizeof out);
}

TEST(PayloadDigest, KnownVectorsWholeAndInPieces) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // 64 bytes: the padding takes a block of its own.
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {size_t{1000000}, size_t{1}, size_t{63}, size_t{65}, size_t{4096}}) {
      if (c.message.size() > 1000 && piece == 1) continue;  // a million calls add nothing
      EXPECT_EQ(sha256_in_pieces(c.message, piece), c.digest)
          << c.message.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(PayloadDigest, IdTextIsTheFirstSixteenBytesInLowercaseHex) {
  unsigned char id[kPayloadIdSize];
  for (size_t i = 0; i < kPayloadIdSize; ++i) id[i] = static_cast<unsigned char>(0x0F * i + 0xA0 * (i & 1));
  char narrow[kPayloadIdTextLength + 1];
  char16_t wide[kPayloadIdTextLength + 1];
  format_payload_id(id, narrow);
  format_payload_id(id, wide);
  EXPECT_EQ(std::string(narrow), hex_of(id, kPayloadIdSize));
  EXPECT_EQ(std::u16string(wide), std::u16string(narrow, narrow + kPayloadIdTextLength));
}

}  // namespace
