// The checks of a splash image, PNG or BMP, by the structure that a decoder relies on.
#include "resources/splash_image.h"

#include <cstring>

#include "base/messages.h"
#include "pe/pe_format.h"
#include "system/host_system.h"

namespace {

// Larger than any image of at most 2048 x 2048 pixels needs: 16 MiB of 32-bit pixels and room.
constexpr uint64_t kLargestSplashFile = uint64_t{64} << 20;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kBmpFileHeaderSize = 14;

uint32_t load_big_u32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

uint32_t crc32_of(const unsigned char* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

bool refuse(std::string* problem, std::string text) {
  *problem = std::move(text);
  return false;
}

bool check_side(const char* name, uint64_t pixels, std::string* problem) {
  if (pixels >= 1 && pixels <= kMaxSplashSide) return true;
  return refuse(problem, "its " + std::string(name) + " is " + std::to_string(pixels) + " pixels, not 1 to " +
                             std::to_string(kMaxSplashSide));
}

// The bit depths that each PNG colour type allows, as bits of a mask (bit n: depth n).
uint32_t png_depths(uint8_t colour_type) {
  switch (colour_type) {
    case 0:
      return 1u << 1 | 1u << 2 | 1u << 4 | 1u << 8 | 1u << 16;  // grey
    case 3:
      return 1u << 1 | 1u << 2 | 1u << 4 | 1u << 8;  // indexed
    case 2:                                          // RGB
    case 4:                                          // grey and alpha
    case 6:
      return 1u << 8 | 1u << 16;  // RGB and alpha
    default:
      return 0;
  }
}

bool check_png_header(const unsigned char* data, uint32_t length, SplashFacts* facts, std::string* problem) {
  if (length != 13) return refuse(problem, "its IHDR chunk is " + std::to_string(length) + " bytes, not 13");
  facts->width = load_big_u32(data);
  facts->height = load_big_u32(data + 4);
  if (!check_side("width", facts->width, problem) || !check_side("height", facts->height, problem))
    return false;
  const uint8_t depth = data[8], colour_type = data[9];
  if (depth > 16 || !(png_depths(colour_type) & (1u << depth))) {
    return refuse(problem, "its colour type " + std::to_string(colour_type) + " with bit depth " +
                               std::to_string(depth) + " is not one that PNG defines");
  }
  if (data[10] != 0 || data[11] != 0) return refuse(problem, "its compression or filter method is not 0");
  if (data[12] > 1)
    return refuse(problem, "its interlace method is " + std::to_string(data[12]) + ", not 0 or 1");
  return true;
}

// zlib's two header bytes: deflate, a window of at most 32 KiB, no preset dictionary, the check.
bool check_zlib_header(const unsigned char* data, uint32_t length, std::string* problem) {
  if (length < 2) return refuse(problem, "its first IDAT chunk is too short for a zlib header");
  const bool valid = (data[0] & 0x0F) == 8 && (data[0] >> 4) <= 7 && (data[1] & 0x20) == 0 &&
                     ((data[0] << 8) | data[1]) % 31 == 0;
  return valid || refuse(problem, "its image data does not start with a zlib header for deflate");
}

bool read_png(const std::vector<unsigned char>& bytes, SplashFacts* facts, std::string* problem) {
  uint8_t colour_type = 0, depth = 0;
  bool palette = false, image_data_ended = false;
  size_t image_data_chunks = 0;
  for (size_t at = sizeof kPngSignature, index = 0;; ++index) {
    if (bytes.size() - at < 12) return refuse(problem, "it ends before its IEND chunk");
    const uint32_t length = load_big_u32(bytes.data() + at);
    if (length > bytes.size() - at - 12)
      return refuse(problem, "a chunk at byte " + std::to_string(at) + " is cut off");
    const unsigned char* type_and_data = bytes.data() + at + 4;
    const unsigned char* data = type_and_data + 4;
    const std::string type(reinterpret_cast<const char*>(type_and_data), 4);
    for (char c : type) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return refuse(problem, "a chunk at byte " + std::to_string(at) + " has no chunk type");
    }
    if (crc32_of(type_and_data, size_t{length} + 4) != load_big_u32(data + length))
      return refuse(problem, "its " + type + " chunk at byte " + std::to_string(at) + " fails its CRC");
    if ((index == 0) != (type == "IHDR"))
      return refuse(problem, "its first chunk is not IHDR, or it has two");
    if (image_data_chunks > 0 && type != "IDAT") image_data_ended = true;
    if (type == "IHDR") {
      if (!check_png_header(data, length, facts, problem)) return false;
      depth = data[8], colour_type = data[9];
    } else if (type == "PLTE") {
      if (palette || image_data_chunks > 0 || colour_type == 0 || colour_type == 4)
        return refuse(problem, "its PLTE chunk is misplaced or not allowed for its colour type");
      if (length == 0 || length % 3 != 0 || length / 3 > 256 ||
          (colour_type == 3 && length / 3 > (1u << depth)))
        return refuse(problem,
                      "its PLTE chunk of " + std::to_string(length) + " bytes holds no valid palette");
      palette = true;
    } else if (type == "IDAT") {
      if (image_data_ended) return refuse(problem, "its IDAT chunks are not one run");
      if (colour_type == 3 && !palette)
        return refuse(problem, "it is indexed but has no PLTE chunk before its IDAT");
      if (image_data_chunks++ == 0 && !check_zlib_header(data, length, problem)) return false;
    } else if (type == "IEND") {
      if (length != 0) return refuse(problem, "its IEND chunk is not empty");
      if (image_data_chunks == 0) return refuse(problem, "it has no IDAT chunk");
      if (at + 12 != bytes.size()) return refuse(problem, "bytes follow its IEND chunk");
      facts->format = "PNG";
      return true;
    } else if (type[0] >= 'A' && type[0] <= 'Z') {
      return refuse(problem, "it has the critical chunk " + type + ", which decoders need not know");
    }
    at += size_t{length} + 12;
  }
}

bool read_bmp(const std::vector<unsigned char>& bytes, SplashFacts* facts, std::string* problem) {
  if (bytes.size() < kBmpFileHeaderSize + 40) return refuse(problem, "it is too short for a BMP header");
  const uint32_t pixel_offset = load_u32(bytes.data() + 10);
  const unsigned char* info = bytes.data() + kBmpFileHeaderSize;
  const uint32_t header_size = load_u32(info);
  if (header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 && header_size != 124)
    return refuse(problem,
                  "its info header is " + std::to_string(header_size) + " bytes, not a BITMAPINFOHEADER");
  if (bytes.size() < kBmpFileHeaderSize + header_size) return refuse(problem, "its info header is cut off");
  const int32_t width = static_cast<int32_t>(load_u32(info + 4));
  const int32_t height = static_cast<int32_t>(load_u32(info + 8));
  const uint16_t planes = load_u16(info + 12), bits = load_u16(info + 14);
  const uint32_t compression = load_u32(info + 16), colours_used = load_u32(info + 32);
  if (!check_side("width", width < 0 ? 0 : static_cast<uint64_t>(width), problem) ||
      !check_side("height", height < 0 ? -int64_t{height} : height, problem)) {
    return false;
  }
  if (planes != 1) return refuse(problem, "it has " + std::to_string(planes) + " planes, not 1");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return refuse(problem, "it has " + std::to_string(bits) + " bits a pixel");
  const bool bit_fields = compression == 3 && (bits == 16 || bits == 32);
  if (compression != 0 && !bit_fields)
    return refuse(problem,
                  "its compression " + std::to_string(compression) + " is neither none nor bit fields");
  // A BITMAPINFOHEADER's three masks follow it; the longer headers hold them.
  const uint64_t masks = bit_fields && header_size == 40 ? 12 : 0;
  const uint64_t table_limit = bits <= 8 ? uint64_t{1} << bits : 256;
  const uint64_t table_entries = colours_used != 0 ? colours_used : bits <= 8 ? table_limit : 0;
  if (table_entries > table_limit)
    return refuse(problem, "its colour table has " + std::to_string(table_entries) + " entries");
  const uint64_t headers_end = kBmpFileHeaderSize + uint64_t{header_size} + masks + 4 * table_entries;
  const uint64_t row_size = (uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32 * 4;
  const uint64_t rows = height < 0 ? -int64_t{height} : height;
  if (pixel_offset < headers_end || pixel_offset + row_size * rows > bytes.size())
    return refuse(problem, "its pixel rows do not lie within the file after its headers");
  facts->format = "BMP";
  facts->width = static_cast<uint32_t>(width);
  facts->height = static_cast<uint32_t>(rows);
  return true;
}

}  // namespace

ReadResult<SplashFacts> read_splash_facts(const std::vector<unsigned char>& bytes) {
  SplashFacts facts;
  std::string problem;
  const bool png = bytes.size() >= sizeof kPngSignature &&
                   std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
  const bool bmp = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  const bool taken = png   ? read_png(bytes, &facts, &problem)
                     : bmp ? read_bmp(bytes, &facts, &problem)
                           : refuse(&problem, "it is neither a PNG nor a BMP file");
  if (!taken) return ReadProblem{problem};
  return facts;
}

Resource read_splash_file(const std::string& path) {
  HostFile file;
  int error = 0;
  if (!file.open_for_reading(path, &error)) fail_splash_unreadable(path, error);
  uint64_t size = 0;
  if (!file.size(&size, &error)) fail_splash_unreadable(path, error);
  if (size > kLargestSplashFile)
    fail_bad_splash(path, "it is " + std::to_string(size) + " bytes long, more than 64 MiB");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  if (!file.read_at(0, bytes.data(), bytes.size(), &error)) fail_splash_unreadable(path, error);
  read_splash_facts(bytes).or_else([&](const std::string& problem) { fail_bad_splash(path, problem); });
  return Resource{kRtRcdata, kSplashResourceId, kLanguageEnglishUnitedStates, std::move(bytes)};
}
