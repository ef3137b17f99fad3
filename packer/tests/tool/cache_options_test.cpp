// --cache and its options: what reaches the launcher's header page, and what is refused before
// anything is read.
#include <gtest/gtest.h>

#include "test_dlls.h"
#include "test_folder.h"
#include "test_images.h"
#include "tool/pack.h"

namespace {

std::string listing_of(const std::string& executable) {
  const ProgramRun listed = run_program(KORVEL_PACK_EXECUTABLE, {"--list", executable});
  EXPECT_EQ(listed.exit_code, 0) << listed.output;
  return listed.output;
}

std::string line_of(const std::string& listing, const std::string& start) {
  const size_t at = listing.find("\n" + start);
  if (at == std::string::npos) return "";
  return listing.substr(at + 1, listing.find('\n', at + 1) - at - 1);
}

TEST(CacheOptions, NameSpecAndFlagsReachTheHeaderPage) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  const struct {
    std::vector<std::string> options;
    const char* spec;
    const char* cache;
  } cases[] = {
      {{}, "directory spec: {TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}", "cache: off, unpacked per run"},
      {{"--cache"}, "directory spec: {CACHE_DIR}\\Korvel\\My App", "cache: on"},
      {{"--cache", "--cache-name", "other", "--cache-verify"},
       "directory spec: {CACHE_DIR}\\Korvel\\other",
       "cache: on, every reuse verified"},
      {{"--cache", "--directory-spec", "{HOME}\\apps\\"},
       "directory spec: {HOME}\\apps\\My App",
       "cache: on"},
      {{"--cache", "--directory-spec", "{cache_dir}\\v{VERSION}"},
       "directory spec: {cache_dir}\\v{VERSION}\\My App",
       "cache: on"},
  };
  for (const auto& c : cases) {
    const std::string executable = work.path("My App.exe");
    std::vector<std::string> arguments = {"--input",  input.path(), "--main",      "main.dll",
                                          "--output", executable,   "--templates", template_folder(),
                                          "--level",  "1"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    pack(options_for(arguments));
    const std::string listing = listing_of(executable);
    EXPECT_EQ(line_of(listing, "directory spec: "), c.spec);
    EXPECT_EQ(line_of(listing, "cache: "), c.cache);
  }
}

TEST(CacheOptions, RefusedBeforeAnythingIsRead) {
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  const std::string per_run =
      " has a per-run key ({PID}, {TIME}, {TIME_US} or {RANDOM}), which --cache refuses: every "
      "run would unpack into a folder of its own (see --help)";
  const std::string base =
      " must begin with {CACHE_DIR} or {HOME} with --cache: temporary folders are emptied by "
      "cleaners under a running application (see --help)";
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--cache-name", "x"}, "option --cache-name needs --cache (see --help)"},
      {{"--cache-verify"}, "option --cache-verify needs --cache (see --help)"},
      {{"--cache", "--directory-spec", "{CACHE_DIR}\\{PID}"},
       "--directory-spec '{CACHE_DIR}\\{PID}'" + per_run},
      {{"--cache", "--directory-spec", "{HOME}\\a_{RANDOM}\\b"},
       "--directory-spec '{HOME}\\a_{RANDOM}\\b'" + per_run},
      {{"--cache", "--directory-spec", "{TEMP}\\apps"}, "--directory-spec '{TEMP}\\apps'" + base},
      {{"--cache", "--directory-spec", "{PROGRAM_DIR}\\cache"},
       "--directory-spec '{PROGRAM_DIR}\\cache'" + base},
      {{"--cache", "--directory-spec", "C:\\cache"}, "--directory-spec 'C:\\cache'" + base},
      {{"--cache", "--cache-name", "a\\b"}, "--cache-name 'a\\b' must be one folder's name (see --help)"},
      {{"--cache", "--cache-name", "{HOME}"}, "--cache-name '{HOME}' may not hold '{' or '}' (see --help)"},
      {{"--cache", "--cache-name", ""}, "option --cache-name needs a non-empty value (see --help)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {
        "--input",  input.path(),         "--main",      "main.dll",
        "--output", work.path("app.exe"), "--templates", work.path("no templates")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    try {
      pack(options_for(arguments));
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const PackFailure& failure) {
      EXPECT_EQ(failure.message, c.message);
      EXPECT_EQ(failure.exit_code, kExitUsage) << c.message;
    }
  }
  // A name Windows does not take for a folder.
  EXPECT_NE(pack_failure(options_for({"--input", input.path(), "--main", "main.dll", "--output",
                                      work.path("app.exe"), "--cache", "--cache-name", "CON"}))
                .message.find("--cache-name 'CON' is no name for a folder on Windows"),
            std::string::npos);
}

// The cache directory must fit the launcher's path buffer with the staging folder's longer name
// beside it, and each of its folder names Windows' 255 UTF-16 units; either bound just under, at
// and just over it.
TEST(CacheOptions, ACacheDirectoryThatCannotFitIsRefused) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  const auto repeated = [](const std::string& unit, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += unit;
    return text;
  };
  const std::string e_acute = "\xC3\xA9";  // one UTF-16 unit
  // 15 folders of a 255-unit version text: with "C:", the shortest a folder key gives, and the
  // separators, 2 + 15 * 256 = 3842 units; then "\<name>", "\<payload id of 32>" and the
  // staging folder's ".tmp-<pid of 10>-<random of 11>": 3842 + 1 + n + 33 + 27 = 3903 + n,
  // which is 4095, the most the launcher holds, for a name of 192.
  const std::string deep = "{CACHE_DIR}" + repeated("\\{VERSION}", 15);
  const std::vector<std::string> deep_options = {"--cache",          "--version", repeated("v", 255),
                                                 "--directory-spec", deep,        "--cache-name"};
  const std::string name_refused =
      "the cache directory's folder name '" + repeated(e_acute, 256) +
      "' is 256 UTF-16 units long; Windows takes at most 255 in one name (shorten "
      "--cache-name or --directory-spec) (see --help)";
  const auto with_name = [&](size_t length) {
    std::vector<std::string> options = deep_options;
    options.push_back(repeated("n", length));
    return options;
  };
  const struct {
    std::vector<std::string> options;
    std::string message;  // empty: packed
  } cases[] = {
      {{"--cache", "--cache-name", repeated(e_acute, 254)}, ""},
      {{"--cache", "--cache-name", repeated(e_acute, 255)}, ""},
      {{"--cache", "--cache-name", repeated(e_acute, 256)}, name_refused},
      {{"--cache", "--directory-spec", "{HOME}\\" + repeated(e_acute, 256) + "\\x"}, name_refused},
      // A folder that ".." takes away again is never made.
      {{"--cache", "--directory-spec", "{HOME}\\" + repeated("x", 300) + "\\..\\apps"}, ""},
      {with_name(191), ""},
      {with_name(192), ""},
      {with_name(193),
       "--directory-spec '" + deep +
           "' gives a cache directory of at least 4096 UTF-16 units with the launcher's staging "
           "name beside it; the launcher holds at most 4095 (see --help)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {
        "--input",     input.path(),      "--main",  "main.dll", "--output", work.path("app.exe"),
        "--templates", template_folder(), "--level", "1"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    if (c.message.empty()) {
      EXPECT_NO_THROW(pack(options_for(arguments))) << c.options.back().size();
      continue;
    }
    const PackFailure failure = pack_failure(options_for(arguments));
    EXPECT_EQ(failure.exit_code, kExitUsage);
    EXPECT_EQ(failure.message, c.message);
  }
}

// The launcher keeps its record and lock file at the top of the cache directory.
TEST(CacheOptions, EntriesNamedAsTheCacheFilesAreRefusedWithCacheOnly) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  for (const char* taken : {".korvel-complete", ".KORVEL-LOCK"}) {
    TestFolder input, work;
    input.write("main.dll", main_library_image());
    input.write(taken, "mine");
    input.write(std::string("sub/") + taken, "fine below the top");
    const std::vector<std::string> arguments = {
        "--input",          input.path(),  "--main",          "main.dll", "--output",
        work.path("a.exe"), "--templates", template_folder(), "--level",  "1"};
    pack(options_for(arguments));
    std::vector<std::string> cached = arguments;
    cached.push_back("--cache");
    const PackFailure failure = pack_failure(options_for(cached));
    EXPECT_EQ(failure.exit_code, kExitBadInput);
    EXPECT_NE(failure.message.find("is taken by the launcher's"), std::string::npos) << failure.message;
  }
}

}  // namespace
