// Reading a payload file whole and telling whether the child can load it at all.
#include "dependencies/image_file.h"

#include <algorithm>

#include "base/messages.h"
#include "system/host_system.h"

namespace {

// Opens `path` into `file` and reads its first bytes, as many as the headers may need, into
// `head`; false with *error set when it cannot.
bool read_head(const std::string& path, HostFile& file, uint64_t* size, std::vector<unsigned char>* head,
               int* error) {
  if (!file.open_for_reading(path, error) || !file.size(size, error)) return false;
  head->resize(static_cast<size_t>(std::min<uint64_t>(*size, kPeHeadersReadSize)));
  return file.read_at(0, head->data(), head->size(), error);
}

}  // namespace

bool try_read_image_file(const std::string& path, ImageFile* image, int* error) {
  HostFile file;
  uint64_t size = 0;
  // The headers first: a file that is no image for x86-64 is not read any further.
  if (!read_head(path, file, &size, &image->bytes, error)) return false;
  image->identity = identify_image(image->bytes);
  if (!image_problem(image->identity).empty()) return true;
  const size_t head = image->bytes.size();
  image->bytes.resize(static_cast<size_t>(size));
  return file.read_at(head, image->bytes.data() + head, image->bytes.size() - head, error);
}

ImageFile read_image_file(const std::string& path, std::string_view shown) {
  ImageFile image;
  int error = 0;
  if (!try_read_image_file(path, &image, &error)) fail_file_unreadable(shown, error);
  return image;
}

std::string image_problem(const ImageIdentity& identity) {
  if (!identity.is_image) return not_windows_dll_problem();
  if (identity.machine != kImageFileMachineAmd64)
    return wrong_machine_problem(identity.machine == kImageFileMachineI386, identity.machine,
                                 identity.is_dll);
  return "";
}
