// --list and --extract on top of the packed block reader.
#include "tool/inspect.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/failure.h"
#include "base/output_file.h"
#include "base/text.h"
#include "image/block_reader.h"
#include "payload/entry_name_rules.h"
#include "payload/entry_names.h"

namespace {

std::string text_of(const std::u16string& units) { return utf16_to_utf8(units).value_or("(not valid UTF-16)"); }

// A folder beside `folder` that nothing else uses, created empty.
std::string make_staging_folder(const std::string& folder) {
  const std::string base = folder + ".tmp-" + std::to_string(current_process_id());
  for (int attempt = 0;; ++attempt) {
    const std::string candidate = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    int error = 0;
    if (make_directory(candidate, &error)) return candidate;
    if (error != EEXIST || attempt == 99) fail_extract_folder_unusable(candidate, error);
  }
}

// Removes the staging folder with everything in it unless the extraction was committed.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& folder) : path_(make_staging_folder(folder)) {}
  ~StagingFolder() {
    if (committed_) return;
    std::error_code ignored;
    std::filesystem::remove_all(host_path(path_), ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::string& path() const { return path_; }
  void commit() { committed_ = true; }

 private:
  std::string path_;
  bool committed_ = false;
};

// Missing, or an empty folder; anything else is refused before the block is read.
bool check_extract_folder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path path = host_path(folder);
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (!std::filesystem::exists(status)) {
    std::filesystem::path parent = path.parent_path();
    if (parent.empty()) parent = ".";
    if (!std::filesystem::is_directory(parent, error)) fail_output_folder_missing(utf8_path(parent));
    return false;
  }
  if (!std::filesystem::is_directory(status) || !std::filesystem::is_empty(path, error) || error) {
    fail_extract_folder_not_empty(folder);
  }
  return true;
}

}  // namespace

// Names are checked by the launcher's rule and must be UTF-16 that converts, which every name
// korvel-pack writes is.
std::string listed_entry_name(const PackedBlock& block, const std::u16string& name) {
  const std::optional<std::string> text = utf16_to_utf8(name);
  if (!text) fail_damaged_block(block.path, "an entry name holds a lone UTF-16 surrogate");
  if (!is_safe_entry_name(name.c_str()) || name.size() > kMaxEntryNameUnits) fail_unsafe_entry(block.path, *text);
  return *text;
}

// --extract writes no file that a pack refuses, such as a reserved device name, which on Windows
// would write to the device.
std::string extracted_entry_name(const PackedBlock& block, const std::u16string& name) {
  const std::string text = listed_entry_name(block, name);
  try {
    entry_name_from_stored(text);
  } catch (const PackFailure& refused) {
    fail_entry_not_packable(block.path, refused.message);
  }
  return text;
}

void list_packed_executable(const std::string& path) {
  PackedBlock block = open_packed_block(path);
  // Decoded twice: once whole, so that nothing is printed for a damaged block, then again to print
  // each entry as it comes, so that memory does not grow with the number of entries.
  uint64_t count = 0, total = 0;
  const auto ignore_content = [](const unsigned char*, size_t) {};
  const auto ignore_end = [] {};
  const FrameFacts facts = decode_packed_block(block, EntrySink{[&](const std::u16string& name, uint64_t size) {
                                                                  listed_entry_name(block, name);
                                                                  ++count, total += size;
                                                                },
                                                                ignore_content, ignore_end});
  std::fputs("entries (size in bytes, name):\n", stdout);
  decode_packed_block(block, EntrySink{[&](const std::u16string& name, uint64_t size) {
                                         std::printf("%14llu  %s\n", static_cast<unsigned long long>(size),
                                                     listed_entry_name(block, name).c_str());
                                       },
                                       ignore_content, ignore_end});
  std::string text = std::to_string(count) + (count == 1 ? " entry, " : " entries, ") + std::to_string(total) +
                     " bytes\n";
  text += "frame: " + std::to_string(facts.frame_size) + " bytes, declared window " +
          std::to_string(facts.window_size) + " bytes, content checksum " + (facts.has_checksum ? "present" : "absent") +
          "\n";
  const SectionTexts& texts = block.page.texts;
  text += "directory spec: " + text_of(texts.directory_spec) + "\n";
  text += "version: " + text_of(texts.version) + "\n";
  text += "file version: " + text_of(texts.file_version) + "\n";
  text += "product version: " + text_of(texts.product_version) + "\n";
  std::fputs(text.c_str(), stdout);
}

void extract_packed_executable(const std::string& path, const std::string& folder) {
  PackedBlock block = open_packed_block(path);
  const bool folder_exists = check_extract_folder(folder);
  StagingFolder staging(folder);
  const std::filesystem::path root = host_path(staging.path());

  std::unique_ptr<OutputFile> current;
  std::string current_name;
  decode_packed_block(
      block,
      EntrySink{[&](const std::u16string& name, uint64_t) {
                  current_name = extracted_entry_name(block, name);
                  std::filesystem::path target = root;
                  size_t start = 0;
                  while (true) {
                    const size_t separator = current_name.find('\\', start);
                    target /= host_path(current_name.substr(start, separator - start));
                    if (separator == std::string::npos) break;
                    start = separator + 1;
                  }
                  std::error_code error;
                  std::filesystem::create_directories(target.parent_path(), error);
                  HostFile created;
                  int create_error = 0;
                  if (error || !created.create_new(utf8_path(target), &create_error)) {
                    fail_damaged_block(path, "its entry '" + current_name + "' cannot be written: " +
                                                 (error ? error.message() : error_text(create_error)) +
                                                 (create_error == EEXIST ? " (a name that occurs twice)" : ""));
                  }
                  current = std::make_unique<OutputFile>(utf8_path(target), std::move(created));
                },
                [&](const unsigned char* bytes, size_t count) { current->write(bytes, count); },
                [&] {
                  current->close();
                  current.reset();
                }});

  int error = 0;
  if (folder_exists && !remove_directory(folder, &error)) fail_extract_folder_unusable(folder, error);
  if (!rename_replacing(staging.path(), folder, &error)) fail_rename(staging.path(), folder, error);
  staging.commit();
}
