// What --list says about the imports of the payload's PE files.
#include "tool/import_listing.h"

#include "base/messages.h"
#include "base/text.h"
#include "dependencies/image_file.h"
#include "dependencies/system_dlls.h"
#include "payload/entry_names.h"

void ImportListing::begin_entry(const std::u16string& name, const std::string& shown) {
  const std::u16string key = fold_letter_case(name);
  entry_keys_.insert(key);
  const size_t separator = key.rfind(u'\\');
  current_ = Image{separator == std::u16string::npos ? u"" : key.substr(0, separator + 1), shown, {}, ""};
  content_.clear();
  collecting_ = true;
}

void ImportListing::add_content(const unsigned char* bytes, size_t count) {
  if (!collecting_) return;
  content_.insert(content_.end(), bytes, bytes + count);
  if (content_.size() >= 2 && (content_[0] != 'M' || content_[1] != 'Z')) {
    collecting_ = false;
    std::vector<unsigned char>().swap(content_);
  }
}

void ImportListing::end_entry() {
  if (!collecting_) return;
  collecting_ = false;
  const ImageIdentity identity = identify_image(content_);
  if (identity.is_image) {
    if (!image_problem(identity).empty()) {
      current_.note = "not an image for x86-64, its imports are not read";
    } else {
      ReadResult<PeView> image = PeView::read(content_);
      ReadResult<std::vector<ImportedDll>> imports =
          image.ok() ? read_imported_dlls(image.value()) : image.as_problem();
      if (imports.ok())
        current_.imports = std::move(imports).value();
      else
        current_.note = "its imports cannot be read: " + dll_damaged_text(current_.shown, imports.problem());
    }
    images_.push_back(std::move(current_));
  }
  std::vector<unsigned char>().swap(content_);
}

std::vector<ListedImage> ImportListing::images() const {
  std::vector<ListedImage> listed;
  for (const Image& image : images_) {
    ListedImage shown{image.shown, {}, image.note};
    for (const ImportedDll& dll : image.imports) {
      const std::u16string key = imported_dll_key(dll.name);
      const char* found = entry_keys_.count(image.folder_key + key) > 0 ? "payload"
                          : is_windows_system_dll(key)                  ? "system"
                                                                        : "missing";
      shown.imports.push_back(ListedImport{printable(dll.name), dll.delay_loaded, found});
    }
    listed.push_back(std::move(shown));
  }
  return listed;
}
