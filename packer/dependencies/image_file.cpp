// Reading a payload file whole and telling whether the child can load it at all.
#include "dependencies/image_file.h"

#include <algorithm>

#include "base/failure.h"
#include "system/host_system.h"

ImageFile read_image_file(const std::string& path, std::string_view shown) {
  HostFile file;
  uint64_t size = 0;
  int error = 0;
  if (!file.open_for_reading(path, &error) || !file.size(&size, &error)) fail_file_unreadable(shown, error);
  // The headers first: a file that is no image for x86-64 is not read any further.
  ImageFile image;
  image.bytes.resize(static_cast<size_t>(std::min<uint64_t>(size, kPeHeadersReadSize)));
  if (!file.read_at(0, image.bytes.data(), image.bytes.size(), &error)) fail_file_unreadable(shown, error);
  image.identity = identify_image(image.bytes);
  if (!image_problem(image.identity).empty()) return image;
  const size_t head = image.bytes.size();
  image.bytes.resize(static_cast<size_t>(size));
  if (!file.read_at(head, image.bytes.data() + head, image.bytes.size() - head, &error))
    fail_file_unreadable(shown, error);
  return image;
}

std::string image_problem(const ImageIdentity& identity) {
  if (!identity.is_image) return not_windows_dll_problem();
  if (identity.machine != kImageFileMachineAmd64)
    return wrong_machine_problem(identity.machine == kImageFileMachineI386, identity.machine,
                                 identity.is_dll);
  return "";
}
