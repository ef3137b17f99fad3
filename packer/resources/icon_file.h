// A .ico file turned into resources: each image becomes an RT_ICON resource (ids 1, 2, ... in file
// order) and the file's directory becomes RT_GROUP_ICON 1, which points at them by id.
//
// .ico layout (little-endian):
//   ICONDIR       Reserved u16 = 0, Type u16 = 1 (icon), Count u16 >= 1
//   ICONDIRENTRY  Count times: Width u8, Height u8 (0 means 256), ColorCount u8, Reserved u8,
//                 Planes u16, BitCount u16, BytesInRes u32, ImageOffset u32
//   images        each a PNG file or a BITMAPINFOHEADER with its pixels and mask
// RT_GROUP_ICON holds the same ICONDIR and one 14-byte GRPICONDIRENTRY per image: the entry's
// first 12 bytes and the image's resource id (u16) instead of its offset.
#pragma once
#include <string>
#include <vector>

#include "base/read_result.h"
#include "resources/resource_section.h"

struct IconResources {
  std::vector<Resource> resources;  // the RT_ICON images, then the RT_GROUP_ICON
};

// Reads and checks `path`; fails with one line naming what makes it no valid .ico file.
IconResources read_icon_file(const std::string& path);

// The same from the file's bytes; `path` is only for messages.
IconResources icon_resources(const std::string& path, const std::vector<unsigned char>& file);
// The reader under both: the problem names what makes `file` no valid .ico file.
ReadResult<IconResources> read_icon_resources(const std::vector<unsigned char>& file);

// The image sizes in pixels that an RT_GROUP_ICON lists, in its order, read as hostile data
// (--list); the problem says when it is no icon directory or is cut off.
struct IconSize {
  unsigned width;
  unsigned height;
};
ReadResult<std::vector<IconSize>> read_group_icon(const std::vector<unsigned char>& group);
