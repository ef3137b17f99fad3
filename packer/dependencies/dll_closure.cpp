// Walking the main program's imports breadth first, every DLL resolved once by its loader key.
#include "dependencies/dll_closure.h"

#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "base/failure.h"
#include "dependencies/image_file.h"
#include "dependencies/system_dlls.h"
#include "payload/entry_names.h"
#include "system/host_system.h"

namespace fs = std::filesystem;

namespace {

// The regular files of one --dll-search folder (links to them included), by file_name_key.
struct SearchFolder {
  std::string folder;
  std::map<std::u16string, std::string> names;
};

SearchFolder list_search_folder(const std::string& folder) {
  std::error_code error;
  const fs::path path = host_path(folder);
  if (!fs::is_directory(path, error)) fail_dll_search_folder(folder);
  SearchFolder listed{folder, {}};
  fs::directory_iterator entry(path, error);
  for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
    std::error_code status_error;
    if (!entry->is_regular_file(status_error)) continue;
    const std::string name = utf8_path(entry->path().filename());
    listed.names.emplace(file_name_key(name), name);
  }
  if (error) fail_folder_unreadable(folder, error.value());
  return listed;
}

// A DLL to read the imports of: the main program (no importer), or one that `importer` names.
struct Pending {
  SourceFile file;
  std::string imported_as;
  std::string importer;
};

}  // namespace

DllClosure resolve_dll_closure(const std::vector<SourceFile>& files, const DllOptions& options) {
  std::vector<SearchFolder> search_folders;
  for (const std::string& folder : options.search_folders)
    search_folders.push_back(list_search_folder(folder));
  std::set<std::u16string> assumed;
  for (const std::string& name : options.assumed_system) assumed.insert(imported_dll_key(name));
  std::map<std::u16string, const SourceFile*> beside_main;
  for (const SourceFile& file : files) {
    if (file.entry_name.find(u'\\') == std::u16string::npos)
      beside_main.emplace(fold_letter_case(file.entry_name), &file);
  }

  DllClosure closure;
  std::set<std::u16string> resolved = {fold_letter_case(files.front().entry_name)};
  std::deque<Pending> pending = {Pending{files.front(), "", ""}};
  const auto search = [&](const std::u16string& key) -> const SourceFile* {
    for (const SearchFolder& folder : search_folders) {
      const auto found = folder.names.find(key);
      if (found == folder.names.end()) continue;
      const std::string& name = found->second;
      const fs::path path = host_path(folder.folder) / host_path(name);
      std::error_code error;
      const uintmax_t size = fs::file_size(path, error);
      if (error) fail_file_unreadable(utf8_path(path), error.value());
      closure.added.push_back(
          AddedDll{SourceFile{name, utf8_path(path), entry_name_for(name), size}, folder.folder});
      return &closure.added.back().file;
    }
    return nullptr;
  };

  while (!pending.empty()) {
    const Pending next = std::move(pending.front());
    pending.pop_front();
    const std::string& name = next.file.relative_path;
    const ImageFile file = read_image_file(next.file.full_path, name);
    if (!next.importer.empty()) {
      const std::string problem = image_problem(file.identity);
      if (!problem.empty()) {
        closure.problems.push_back(
            DllProblem{unusable_dll_text(next.imported_as, next.importer, problem), false});
        continue;
      }
    }
    const PeImage image(name, file.bytes, fail_dll_damaged);
    for (const ImportedDll& dll : image.imported_dlls()) {
      const std::u16string key = imported_dll_key(dll.name);
      if (!resolved.insert(key).second) continue;
      const auto in_payload = beside_main.find(key);
      const SourceFile* found = in_payload != beside_main.end() ? in_payload->second : nullptr;
      if (found == nullptr && (is_windows_system_dll(key) || assumed.count(key) > 0)) continue;
      if (found == nullptr) found = search(key);
      if (found == nullptr) {
        closure.problems.push_back(DllProblem{missing_dll_text(dll.name, name), true});
        continue;
      }
      pending.push_back(Pending{*found, dll.name, name});
    }
  }
  return closure;
}
