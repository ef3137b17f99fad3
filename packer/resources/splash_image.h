// The splash image that korvel-pack stores for the launcher: a PNG or BMP file, checked here
// so that the system's imaging component on the user's machine can decode it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/read_result.h"
#include "contract/section_layout.h"
#include "resources/resource_section.h"

inline constexpr uint16_t kRtRcdata = KORVEL_SPLASH_RESOURCE_TYPE;
inline constexpr uint16_t kSplashResourceId = KORVEL_SPLASH_RESOURCE_ID;
// Largest width and height, in pixels.
inline constexpr uint32_t kMaxSplashSide = 2048;
// --splash-timeout's default and largest value, in seconds.
inline constexpr int kDefaultSplashTimeout = 10;
inline constexpr int kMaxSplashTimeout = 3600;
// --splash-delay's default and largest value, in milliseconds. A start that shows its window
// within half a second does not look dead, and a splash that flashes up for a moment would only
// cost it the system's first window.
inline constexpr int kDefaultSplashDelay = 500;
inline constexpr int kMaxSplashDelay = 60000;

struct SplashFacts {
  const char* format = "";  // "PNG" or "BMP"
  uint32_t width = 0;
  uint32_t height = 0;
};

// The facts of `bytes` if they are an image that we vouch for; else why not.
//   PNG: the signature; chunks that are whole, with their CRC-32 right; IHDR first, with a width
//     and height from 1 to 2048, a bit depth that its colour type allows, compression and filter
//     method 0 and interlace 0 or 1; PLTE (whole RGB entries, at most 2^depth) present for an
//     indexed image, before the image data, and absent for a grey one; one run of IDAT chunks
//     whose data starts with a zlib header (deflate, a window of at most 32 KiB, no preset
//     dictionary); no critical chunk besides these four; IEND last, empty, with nothing after it.
//     The compressed pixels are not inflated.
//   BMP: "BM"; a BITMAPINFOHEADER or one of its longer forms (40, 52, 56, 108 or 124 bytes);
//     one plane; 1, 4, 8, 16, 24 or 32 bits a pixel, uncompressed (BI_RGB) or, at 16 or 32 bits,
//     with bit fields; a width from 1 to 2048 and a height from 1 to 2048 either way up; a
//     colour table of at most 2^depth entries and the pixel rows (each padded to 4 bytes) within
//     the file, the rows after the headers and the table.
ReadResult<SplashFacts> read_splash_facts(const std::vector<unsigned char>& bytes);

// The splash resource for the image file at `path`; fails with one line when it cannot be read
// or is refused.
Resource read_splash_file(const std::string& path);
