// Walking the main program's imports breadth first, every DLL resolved once by its loader key.
#include "dependencies/dll_closure.h"

#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "base/messages.h"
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
  std::u16string key;
};

// A DLL of the payload (or added to it) that the main program needs, and the functions asked of it.
// Its forwarders are known once it is read; the functions asked before then wait.
struct NeededDll {
  explicit NeededDll(std::string file_name) : name(std::move(file_name)) {}
  std::string name;
  bool read = false;
  ExportForwarders forwarders;
  std::set<std::pair<std::string, uint32_t>> bound;  // functions whose forwarder was followed
  std::vector<ImportedFunction> waiting;
};

// The file name the loader loads for a forwarder's DLL part ("c" of "c.f").
std::string forwarded_dll_name(const std::string& dll) {
  return dll.find('.') == std::string::npos ? dll + ".dll" : dll;
}

}  // namespace

DllClosure resolve_dll_closure(const std::vector<SourceFile>& files, const DllOptions& options,
                               const ImageFile* main_file) {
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
  const std::u16string main_key = fold_letter_case(files.front().entry_name);
  std::set<std::u16string> resolved = {main_key};
  std::map<std::u16string, NeededDll> needed = {{main_key, NeededDll{files.front().relative_path}}};
  std::deque<Pending> pending = {Pending{files.front(), "", "", main_key}};
  const auto search = [&](const std::u16string& key) -> std::optional<SourceFile> {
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
      return closure.added.back().file;
    }
    return std::nullopt;
  };

  // An import of `functions` from `dll` by `importer`, or a forwarder of `importer` to them: the
  // loader loads `dll` while it binds them, and whatever their forwarders name.
  std::function<void(const std::string&, const std::string&, const std::vector<ImportedFunction>&)> need;
  const auto bind = [&](NeededDll& dll, const std::vector<ImportedFunction>& functions) {
    if (!dll.read) {
      dll.waiting.insert(dll.waiting.end(), functions.begin(), functions.end());
      return;
    }
    for (const ImportedFunction& function : functions) {
      if (!dll.bound.emplace(function.name, function.ordinal).second) continue;
      if (const ExportForwarder* forwarder = dll.forwarders.find(function))
        need(forwarded_dll_name(forwarder->dll), dll.name, {forwarder->function});
    }
  };
  need = [&](const std::string& dll, const std::string& importer,
             const std::vector<ImportedFunction>& functions) {
    const std::u16string key = imported_dll_key(dll);
    if (!resolved.insert(key).second) {
      const auto known = needed.find(key);
      if (known != needed.end()) bind(known->second, functions);
      return;
    }
    const auto in_payload = beside_main.find(key);
    std::optional<SourceFile> found;
    if (in_payload != beside_main.end()) found = *in_payload->second;
    if (!found && (is_windows_system_dll(key) || assumed.count(key) > 0)) return;
    if (!found) found = search(key);
    if (!found) {
      closure.problems.push_back(DllProblem{missing_dll_text(dll, importer), true});
      return;
    }
    pending.push_back(Pending{*found, dll, importer, key});
    bind(needed.emplace(key, NeededDll{found->relative_path}).first->second, functions);
  };

  while (!pending.empty()) {
    const Pending next = std::move(pending.front());
    pending.pop_front();
    const std::string& name = next.file.relative_path;
    const ImageFile file = main_file != nullptr && next.importer.empty()
                               ? *main_file
                               : read_image_file(next.file.full_path, name);
    if (!next.importer.empty()) {
      const std::string problem = image_problem(file.identity);
      if (!problem.empty()) {
        closure.problems.push_back(
            DllProblem{unusable_dll_text(next.imported_as, next.importer, problem), false});
        needed.erase(next.key);
        continue;
      }
    }
    const auto damaged = [&](const std::string& detail) { fail_dll_damaged(name, detail); };
    const PeView image = PeView::read(file.bytes).or_else(damaged);
    const std::vector<ImportedDll> imports = read_imported_dlls(image).or_else(damaged);
    NeededDll& dll = needed.at(next.key);
    dll.forwarders = read_export_forwarders(image).or_else(damaged);
    for (const ImportedDll& imported : imports) need(imported.name, name, imported.functions);
    dll.read = true;
    bind(dll, std::exchange(dll.waiting, {}));
  }
  return closure;
}
