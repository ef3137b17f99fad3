// Shared by the end-to-end tests: the packed fixtures, launcher runs with a private temporary
// folder, and the fixture application's report.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "file_tree.h"
#include "process_runner.h"
#include "system_text.h"

// A packed fixture executable in the build tree, e.g. L"app.exe", as wine names it.
std::wstring packed_fixture(const wchar_t* name);
// The launcher linked with a payload that holds no entry.
std::wstring empty_payload_launcher();
// zstd's command-line program as it was built, unpacked (packed: packed_fixture(L"zstd-onefile.exe")).
std::wstring plain_zstd();
// The folder of the cache named `name`: {CACHE_DIR}\Korvel\<name>, which holds one folder per
// payload id. Tests of cache mode give each case its own name (their fixtures are packed with
// --cache-name) and remove the folder before and after.
std::wstring cache_name_folder(const std::wstring& name);
// The folders below it: the published cache directories, and the others (staging, renamed
// aside) apart.
std::vector<std::wstring> published_caches(const std::wstring& name_folder);
std::vector<std::wstring> other_cache_folders(const std::wstring& name_folder);

// Runs a launcher with `command` as its argument vector (element 0 included) and with TMP
// and TEMP set to `temp_folder`, so its target directory is made there and nowhere else.
ProcessResult run_launcher(const std::wstring& executable, const std::vector<std::wstring>& command,
                           const std::wstring& temp_folder, ProcessOptions options = {});

// The "report" mode's output: "key=value" lines with escaped values.
class Report {
 public:
  explicit Report(const std::string& output);
  // The value of a key that occurs once; a failure is recorded otherwise.
  std::wstring value(const std::string& key) const;
  std::vector<std::wstring> values(const std::string& key) const;
  bool has(const std::string& key) const { return !values(key).empty(); }

 private:
  std::vector<std::pair<std::string, std::wstring>> lines_;
};
