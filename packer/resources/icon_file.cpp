// Parsing and checking a .ico file and making its resources.
#include "resources/icon_file.h"

#include <cstring>

#include "base/messages.h"
#include "pe/pe_format.h"
#include "system/host_system.h"

namespace {

constexpr size_t kIconDirSize = 6;
constexpr size_t kIconDirEntrySize = 16;
constexpr size_t kGroupEntrySize = 14;
constexpr size_t kBitmapInfoHeaderSize = 40;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A .ico file larger than this is no icon anyone means to embed.
constexpr uint64_t kLargestIconFile = uint64_t{16} << 20;

}  // namespace

ReadResult<IconResources> read_icon_resources(const std::vector<unsigned char>& file) {
  const auto wrong = [](const std::string& detail) { return ReadProblem{detail}; };
  if (file.size() < kIconDirSize) return wrong("it is " + std::to_string(file.size()) + " bytes long");
  const unsigned char* bytes = file.data();
  if (load_u16(bytes) != 0 || load_u16(bytes + 2) != 1) {
    return wrong(load_u16(bytes + 2) == 2 ? "it is a cursor (.cur), not an icon"
                                          : "it does not start with an icon header");
  }
  const size_t count = load_u16(bytes + 4);
  if (count == 0) return wrong("it holds no image");
  const size_t directory_end = kIconDirSize + count * kIconDirEntrySize;
  if (directory_end > file.size())
    return wrong("its directory of " + std::to_string(count) + " images is cut off");

  IconResources icon;
  std::vector<unsigned char> group(kIconDirSize + count * kGroupEntrySize, 0);
  std::memcpy(group.data(), bytes, kIconDirSize);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* entry = bytes + kIconDirSize + i * kIconDirEntrySize;
    const std::string image_label = "image " + std::to_string(i + 1);
    const uint32_t size = load_u32(entry + 8);
    const uint32_t offset = load_u32(entry + 12);
    if (size == 0 || offset < directory_end || uint64_t{offset} + size > file.size()) {
      return wrong(image_label + " lies outside the file (offset " + std::to_string(offset) + ", " +
                   std::to_string(size) + " bytes)");
    }
    const unsigned char* image = bytes + offset;
    const bool png =
        size >= sizeof kPngSignature && std::memcmp(image, kPngSignature, sizeof kPngSignature) == 0;
    if (!png) {
      const bool bitmap = size >= kBitmapInfoHeaderSize && load_u32(image) >= kBitmapInfoHeaderSize &&
                          load_u32(image) <= size && static_cast<int32_t>(load_u32(image + 4)) > 0 &&
                          static_cast<int32_t>(load_u32(image + 8)) > 0 && load_u16(image + 12) == 1;
      if (!bitmap) return wrong(image_label + " is neither a PNG image nor a bitmap with a BITMAPINFOHEADER");
    }

    const uint16_t id = static_cast<uint16_t>(i + 1);
    icon.resources.push_back(
        Resource{kRtIcon, id, kLanguageEnglishUnitedStates, std::vector<unsigned char>(image, image + size)});
    // Width, height and colour count as the file has them, reserved zero; planes and bit count
    // as the file has them, or, where it leaves them zero, 1 plane and the bits that the colour
    // count needs, as windres fills them in.
    unsigned char* group_entry = group.data() + kIconDirSize + i * kGroupEntrySize;
    const uint16_t planes = load_u16(entry + 4);
    uint16_t bit_count = load_u16(entry + 6);
    if (bit_count == 0) {
      while ((1u << bit_count) < entry[2]) ++bit_count;
    }
    group_entry[0] = entry[0], group_entry[1] = entry[1], group_entry[2] = entry[2], group_entry[3] = 0;
    store_u16(group_entry + 4, planes != 0 ? planes : 1);
    store_u16(group_entry + 6, bit_count);
    store_u32(group_entry + 8, size);
    store_u16(group_entry + 12, id);
  }
  icon.resources.push_back(Resource{kRtGroupIcon, 1, kLanguageEnglishUnitedStates, std::move(group)});
  return icon;
}

IconResources read_icon_file(const std::string& path) {
  HostFile file;
  int error = 0;
  if (!file.open_for_reading(path, &error)) fail_icon_unreadable(path, error);
  uint64_t size = 0;
  if (!file.size(&size, &error)) fail_icon_unreadable(path, error);
  if (size > kLargestIconFile)
    fail_bad_icon(path, "it is " + std::to_string(size) + " bytes long, more than 16 MiB");
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  if (!file.read_at(0, bytes.data(), bytes.size(), &error)) fail_icon_unreadable(path, error);
  return icon_resources(path, bytes);
}

IconResources icon_resources(const std::string& path, const std::vector<unsigned char>& file) {
  return read_icon_resources(file).or_else([&](const std::string& detail) { fail_bad_icon(path, detail); });
}

ReadResult<std::vector<IconSize>> read_group_icon(const std::vector<unsigned char>& group) {
  if (group.size() < kIconDirSize || load_u16(group.data()) != 0 || load_u16(group.data() + 2) != 1)
    return ReadProblem{"its icon group does not start with an icon header"};
  const size_t count = load_u16(group.data() + 4);
  if (group.size() < kIconDirSize + count * kGroupEntrySize)
    return ReadProblem{"its icon group's directory of " + std::to_string(count) + " images is cut off"};
  std::vector<IconSize> sizes;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* entry = group.data() + kIconDirSize + i * kGroupEntrySize;
    // A width or height of 0 stands for 256.
    sizes.push_back(IconSize{entry[0] == 0 ? 256u : entry[0], entry[1] == 0 ? 256u : entry[1]});
  }
  return sizes;
}
