// --list and --extract on top of the packed block reader.
#include "tool/inspect.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/messages.h"
#include "base/output_file.h"
#include "base/text.h"
#include "contract/entry_name_rules.h"
#include "image/block_reader.h"
#include "payload/entry_names.h"
#include "image/executable_facts.h"
#include "tool/import_listing.h"
#include "tool/listing.h"

namespace {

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

// An entry name as text; names are checked by the launcher's rule and must be UTF-16 that
// converts, which every name korvel-pack writes is.
std::string listed_entry_name(const PackedBlock& block, const std::u16string& name) {
  const std::optional<std::string> text = utf16_to_utf8(name);
  if (!text) fail_damaged_block(block.path, "an entry name holds a lone UTF-16 surrogate");
  if (!is_safe_entry_name(name.c_str()) || name.size() > kMaxEntryNameUnits)
    fail_unsafe_entry(block.path, *text);
  return *text;
}

// The same, and a name that a pack would take: --extract writes no file that a pack refuses,
// such as a reserved device name, which on Windows would write to the device.
std::string extracted_entry_name(const PackedBlock& block, const std::u16string& name) {
  const std::string text = listed_entry_name(block, name);
  try {
    entry_name_from_stored(text);
  } catch (const PackFailure& refused) {
    fail_entry_not_packable(block.path, refused.message);
  }
  return text;
}

void list_packed_executable(const std::string& path, bool json) {
  PackedBlock block = open_packed_block(path);
  // Decoded twice: once whole, so that nothing is printed for a damaged block, then again to print
  // each entry as it comes, so that memory does not grow with the number of entries.
  ListingSummary summary;
  const auto ignore_content = [](const unsigned char*, size_t) {};
  const auto ignore_end = [] {};
  ImportListing imports;
  summary.frame = decode_packed_block(
      block, EntrySink{[&](const std::u16string& name, uint64_t size) {
                         const std::string text = listed_entry_name(block, name);
                         if (summary.entries == 0) summary.main_program = text;
                         ++summary.entries, summary.total_size += size;
                         imports.begin_entry(name, text);
                       },
                       [&](const unsigned char* bytes, size_t length) { imports.add_content(bytes, length); },
                       [&] { imports.end_entry(); }});
  summary.texts = block.page.texts;
  summary.main_kind = block.page.main_kind;
  summary.main_command = block.page.main_command;
  summary.payload_id = block.page.payload_id;
  summary.cache_flags = block.page.cache_flags;
  summary.failure_exit_code = block.page.failure_exit_code;
  summary.window_flags = block.page.window_flags;
  summary.splash_timeout = block.page.splash_timeout;
  summary.splash_delay = block.page.splash_delay;
  summary.executable = read_executable_facts(block);
  summary.imports = imports.images();
  print_listing_start(json);
  uint64_t index = 0;
  decode_packed_block(block, EntrySink{[&](const std::u16string& name, uint64_t size) {
                                         print_listing_entry(json, index++, listed_entry_name(block, name),
                                                             size);
                                       },
                                       ignore_content, ignore_end});
  print_listing_end(json, summary);
}

void extract_packed_executable(const std::string& path, const std::string& folder) {
  PackedBlock block = open_packed_block(path);
  const bool folder_exists = check_extract_folder(folder);
  StagingFolder staging(folder);
  const std::filesystem::path root = host_path(staging.path());

  std::unique_ptr<OutputFile> current;
  std::string current_name;
  decode_packed_block(
      block, EntrySink{[&](const std::u16string& name, uint64_t) {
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
                           fail_damaged_block(
                               path, "its entry '" + current_name + "' cannot be written: " +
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
