// A file of the payload that the pack looks at as an image: read whole, with what its first bytes
// say about it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "pe/pe_directories.h"

struct ImageFile {
  std::vector<unsigned char> bytes;  // the whole file; only its first bytes when it is no x86-64 image
  ImageIdentity identity;
};

// Reads the file at `path` into *image; false with *error set when it cannot.
bool try_read_image_file(const std::string& path, ImageFile* image, int* error);
// Reads the file at `path`; fails naming it `shown`.
ImageFile read_image_file(const std::string& path, std::string_view shown);

// What a message says after a file's name when `identity` is not an image for x86-64 ("is not a
// Windows DLL", "is a 32-bit DLL", ...); empty when it is one.
std::string image_problem(const ImageIdentity& identity);
