// Which splash images korvel-pack takes, with their facts, and why it refuses the others. What the
// system makes of the images it takes is seen in the window tests (tests/window/).
#include <gtest/gtest.h>

#include "resources/splash_image.h"
#include "test_images.h"

namespace {

std::string big_u32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

std::string little(uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i));
  return text;
}

// Only the zlib header counts: the compressed pixels are not inflated.
const std::string kImageData = "\x78\x9c\x03\x00\x00\x00\x00\x01";

std::string png_header(uint32_t width, uint32_t height, char depth, char colour_type, char interlace = 0) {
  return png_chunk("IHDR", big_u32(width) + big_u32(height) + depth + colour_type + '\0' + '\0' + interlace);
}

std::string png(const std::string& chunks) { return "\x89PNG\r\n\x1a\n" + chunks + png_chunk("IEND", ""); }

std::string rgb_png(uint32_t width, uint32_t height) {
  return png(png_header(width, height, 8, 2) + png_chunk("IDAT", kImageData));
}

// A BMP with a BITMAPINFOHEADER, no colour table unless `table` entries, rows of `bits` a pixel.
std::string bmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0, uint32_t table = 0) {
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
  const uint32_t row_size = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
  const uint32_t masks = compression == 3 ? 12 : 0;
  const uint32_t offset = 14 + 40 + masks + 4 * table;
  std::string info = little(40, 4) + little(static_cast<uint32_t>(width), 4) +
                     little(static_cast<uint32_t>(height), 4) + little(1, 2) + little(bits, 2) +
                     little(compression, 4) + little(row_size * rows, 4) + little(2835, 4) + little(2835, 4) +
                     little(table, 4) + little(0, 4);
  return "BM" + little(offset + row_size * rows, 4) + little(0, 4) + little(offset, 4) + info +
         std::string(masks + 4 * table, '\xF0') + std::string(row_size * rows, '\x55');
}

ReadResult<SplashFacts> facts_of(const std::string& file) {
  return read_splash_facts(std::vector<unsigned char>(file.begin(), file.end()));
}

TEST(SplashImage, TakesPngAndBmpUpTo2048PixelsASide) {
  const std::string indexed = png(png_header(16, 8, 4, 3) + png_chunk("PLTE", std::string(16 * 3, 'p')) +
                                  png_chunk("tEXt", "Comment\0made by hand") + png_chunk("IDAT", kImageData) +
                                  png_chunk("IDAT", "more"));
  const struct {
    const char* title;
    std::string file;
    std::string format;
    uint32_t width, height;
  } cases[] = {
      {"RGB PNG", rgb_png(240, 160), "PNG", 240, 160},
      {"the largest PNG", rgb_png(2048, 2048), "PNG", 2048, 2048},
      {"one pixel, RGBA, 16 bits, interlaced",
       png(png_header(1, 1, 16, 6, 1) + png_chunk("IDAT", kImageData)), "PNG", 1, 1},
      {"indexed PNG with an ancillary chunk and two IDAT", indexed, "PNG", 16, 8},
      {"24-bit BMP, bottom-up", bmp(240, 160, 24), "BMP", 240, 160},
      {"32-bit BMP with bit fields, top-down", bmp(3, -2, 32, 3), "BMP", 3, 2},
      {"the largest BMP, 1 bit a pixel", bmp(2048, 2048, 1, 0, 2), "BMP", 2048, 2048},
      {"8-bit BMP, its whole table", bmp(5, 5, 8, 0, 256), "BMP", 5, 5},
  };
  for (const auto& c : cases) {
    const ReadResult<SplashFacts> read = facts_of(c.file);
    ASSERT_TRUE(read.ok()) << c.title << ": " << read.problem();
    const SplashFacts& facts = read.value();
    EXPECT_EQ(std::string(facts.format), c.format) << c.title;
    EXPECT_EQ(facts.width, c.width) << c.title;
    EXPECT_EQ(facts.height, c.height) << c.title;
  }
}

TEST(SplashImage, RefusesWhatADecoderCouldNotShow) {
  const std::string good = rgb_png(4, 4);
  std::string bad_crc = good;
  bad_crc[8 + 8 + 13] ^= 1;  // IHDR's CRC
  std::string bad_zlib = png(png_header(4, 4, 8, 2) + png_chunk("IDAT", "\x78\x9d"));
  std::string bmp_beyond = bmp(4, 4, 24);
  bmp_beyond.resize(bmp_beyond.size() - 1);
  const struct {
    std::string file;
    std::string problem;
  } cases[] = {
      {"", "it is neither a PNG nor a BMP file"},
      {"GIF89a", "it is neither a PNG nor a BMP file"},
      {rgb_png(2049, 16), "its width is 2049 pixels, not 1 to 2048"},
      {rgb_png(16, 0), "its height is 0 pixels, not 1 to 2048"},
      {good.substr(0, good.size() - 12), "it ends before its IEND chunk"},
      {good.substr(0, 30), "a chunk at byte 8 is cut off"},
      {bad_crc, "its IHDR chunk at byte 8 fails its CRC"},
      {png(png_chunk("IDAT", kImageData)), "its first chunk is not IHDR, or it has two"},
      {png(png_header(4, 4, 4, 2) + png_chunk("IDAT", kImageData)),
       "its colour type 2 with bit depth 4 is not one that PNG defines"},
      {png(png_header(4, 4, 8, 2, 2) + png_chunk("IDAT", kImageData)),
       "its interlace method is 2, not 0 or 1"},
      {png(png_header(4, 4, 8, 3) + png_chunk("IDAT", kImageData)),
       "it is indexed but has no PLTE chunk before its IDAT"},
      {png(png_header(4, 4, 1, 3) + png_chunk("PLTE", std::string(9, 'p')) + png_chunk("IDAT", kImageData)),
       "its PLTE chunk of 9 bytes holds no valid palette"},
      {png(png_header(4, 4, 8, 2)), "it has no IDAT chunk"},
      {bad_zlib, "its image data does not start with a zlib header for deflate"},
      {png(png_header(4, 4, 8, 2) + png_chunk("IDAT", kImageData) + png_chunk("tIME", "1234567") +
           png_chunk("IDAT", kImageData)),
       "its IDAT chunks are not one run"},
      {png(png_header(4, 4, 8, 2) + png_chunk("CgBI", "") + png_chunk("IDAT", kImageData)),
       "it has the critical chunk CgBI, which decoders need not know"},
      {good + "trailing", "bytes follow its IEND chunk"},
      {bmp(2049, 1, 24), "its width is 2049 pixels, not 1 to 2048"},
      {bmp(1, -2049, 24), "its height is 2049 pixels, not 1 to 2048"},
      {bmp(4, 4, 2), "it has 2 bits a pixel"},
      {bmp(4, 4, 8, 1), "its compression 1 is neither none nor bit fields"},
      {bmp(4, 4, 24, 3), "its compression 3 is neither none nor bit fields"},
      {bmp(4, 4, 4, 0, 17), "its colour table has 17 entries"},
      {bmp_beyond, "its pixel rows do not lie within the file after its headers"},
      {std::string("BM") + std::string(30, '\0'), "it is too short for a BMP header"},
  };
  for (const auto& c : cases) {
    const ReadResult<SplashFacts> read = facts_of(c.file);
    ASSERT_FALSE(read.ok()) << c.problem;
    EXPECT_EQ(read.problem(), c.problem);
  }
}

}  // namespace
