// Option parsing: defaults, both spellings of values, and every usage error.
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "base/messages.h"
#include "tool/command_line.h"

namespace {

const std::vector<std::string> kMinimal = {"--input", "app", "--main", "main.dll", "--output", "app.exe"};

std::vector<std::string> minimal_and(std::vector<std::string> extra) {
  std::vector<std::string> arguments = kMinimal;
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return arguments;
}

TEST(CommandLine, Defaults) {
  const PackOptions options = parse_command_line(kMinimal);
  EXPECT_FALSE(options.show_help);
  EXPECT_EQ(options.input_folder, "app");
  EXPECT_EQ(options.main_library, "main.dll");
  EXPECT_EQ(options.output_path, "app.exe");
  EXPECT_EQ(options.block_output_path, "");
  EXPECT_EQ(options.level, 19);
  // One worker per processor online, at most 16.
  EXPECT_EQ(options.threads, static_cast<unsigned>(std::min(sysconf(_SC_NPROCESSORS_ONLN), 16L)));
  EXPECT_EQ(options.window_log_cap, 25u);
  EXPECT_EQ(options.failure_exit_code, 0u);  // not given: the launcher's 2
  EXPECT_FALSE(options.force || options.quiet || options.cache);
  EXPECT_FALSE(options.console);
  EXPECT_EQ(options.directory_spec, "{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}");
  EXPECT_EQ(options.version, "1.0.0");
  EXPECT_EQ(options.file_version, "1.0.0");
  EXPECT_EQ(options.product_version, "1.0.0");
  EXPECT_EQ(options.templates_folder, "");
  EXPECT_FALSE(options.manifest.utf8 || options.manifest.dpi_aware || options.manifest.require_admin);
  EXPECT_EQ(
      options.icon_path + options.company + options.description + options.product_name + options.copyright,
      "");
}

TEST(CommandLine, SplashTimeoutDefaultsTo10AndDelayTo500WithASplash) {
  const PackOptions defaults = parse_command_line(minimal_and({"--splash", "s.png"}));
  EXPECT_EQ(defaults.splash_timeout, 10);
  EXPECT_EQ(defaults.splash_delay, 500);
  const PackOptions options =
      parse_command_line(minimal_and({"--splash", "s.png", "--splash-timeout", "0", "--splash-delay", "0"}));
  EXPECT_EQ(options.splash_path, "s.png");
  EXPECT_EQ(options.splash_timeout, 0);
  EXPECT_EQ(options.splash_delay, 0);
  EXPECT_FALSE(options.error_dialog);
  EXPECT_TRUE(parse_command_line(minimal_and({"--error-dialog"})).error_dialog);
}

TEST(CommandLine, GivenValuesInBothSpellings) {
  const PackOptions options = parse_command_line({"--input=in dir",
                                                  "--main",
                                                  "app.dll",
                                                  "--output",
                                                  "a.exe",
                                                  "--level=3",
                                                  "--threads",
                                                  "2",
                                                  "--window-log=27",
                                                  "--console",
                                                  "--directory-spec={TEMP}\\x",
                                                  "--version",
                                                  "2.5",
                                                  "--product-version=2.5-beta",
                                                  "--templates",
                                                  "kit",
                                                  "--icon",
                                                  "a.ico",
                                                  "--company",
                                                  "C",
                                                  "--description=D",
                                                  "--product-name",
                                                  "P",
                                                  "--copyright",
                                                  "\xC2\xA9",
                                                  "--utf8",
                                                  "--dpi-aware",
                                                  "--require-admin"});
  EXPECT_EQ(options.mode, Mode::pack_executable);
  EXPECT_EQ(options.input_folder, "in dir");
  EXPECT_EQ(options.output_path, "a.exe");
  EXPECT_EQ(options.level, 3);
  EXPECT_EQ(options.threads, 2u);
  EXPECT_EQ(options.window_log_cap, 27u);
  EXPECT_TRUE(options.console);
  EXPECT_EQ(options.directory_spec, "{TEMP}\\x");
  EXPECT_EQ(options.version, "2.5");
  EXPECT_EQ(options.file_version, "2.5");  // follows --version
  EXPECT_EQ(options.product_version, "2.5-beta");
  EXPECT_EQ(options.templates_folder, "kit");
  EXPECT_EQ(options.icon_path, "a.ico");
  EXPECT_EQ(options.company + options.description + options.product_name + options.copyright, "CDP\xC2\xA9");
  EXPECT_TRUE(options.manifest.utf8 && options.manifest.dpi_aware && options.manifest.require_admin);
}

TEST(CommandLine, Modes) {
  EXPECT_EQ(parse_command_line({"--input", "i", "--main", "m", "--block-output", "b"}).mode,
            Mode::pack_block);
  const PackOptions listing = parse_command_line({"--list", "app.exe"});
  EXPECT_EQ(listing.mode, Mode::list);
  EXPECT_EQ(listing.packed_path, "app.exe");
  const PackOptions extracting = parse_command_line({"--extract=app.exe", "--output", "out"});
  EXPECT_EQ(extracting.mode, Mode::extract);
  EXPECT_EQ(extracting.packed_path, "app.exe");
  EXPECT_EQ(extracting.output_path, "out");
}

TEST(CommandLine, ExcludesQuietJsonAndVersionAlone) {
  const PackOptions packing = parse_command_line(minimal_and(
      {"--exclude", ".git", "--quiet", "--exclude=*.pdb", "--version", "2.0", "--exclude", "logs/"}));
  EXPECT_EQ(packing.excludes, (std::vector<std::string>{".git", "*.pdb", "logs/"}));
  EXPECT_TRUE(packing.quiet);
  EXPECT_EQ(packing.version, "2.0");  // with a pack, --version is the version text
  EXPECT_FALSE(packing.show_version);
  EXPECT_TRUE(parse_command_line({"--list", "a.exe", "--json"}).json);
  EXPECT_TRUE(parse_command_line({"--version"}).show_version);
}

TEST(CommandLine, HelpNeedsNothingElse) {
  EXPECT_TRUE(parse_command_line({"--help"}).show_help);
  EXPECT_TRUE(parse_command_line({"-h"}).show_help);
}

TEST(CommandLine, ShortFormsAndTheCacheDefault) {
  const PackOptions options =
      parse_command_line({"--input", "app", "--main", "m.dll", "-o", "x.exe", "-q", "--cache", "-V", "3.0"});
  EXPECT_EQ(options.output_path, "x.exe");
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.version, "3.0");
  EXPECT_EQ(options.file_version, "3.0");
  EXPECT_EQ(options.directory_spec, "{CACHE_DIR}\\Korvel");
  EXPECT_TRUE(parse_command_line({"-V"}).show_version);
  EXPECT_EQ(parse_command_line({"--extract", "a.exe", "-o", "out"}).output_path, "out");
  const PackOptions forced = parse_command_line(minimal_and({"--force", "--failure-exit-code", "255"}));
  EXPECT_TRUE(forced.force);
  EXPECT_EQ(forced.failure_exit_code, 255u);
}

// Every option is on a line of its own in --help, in the left column, in the table's order.
TEST(CommandLine, HelpShowsEveryOption) {
  std::istringstream help(usage_text());
  std::vector<std::string> shown;
  for (std::string line; std::getline(help, line);) {
    const size_t start = line.rfind("  -", 0) == 0 ? line.find("--") : std::string::npos;
    if (start != std::string::npos && start <= 6)
      shown.push_back(line.substr(start, line.find(' ', start) - start));
  }
  std::vector<std::string> expected;
  for (const OptionRow& row : kOptionRows) expected.emplace_back(row.name);
  expected.push_back("--version");  // alone: korvel-pack's own version
  EXPECT_EQ(shown, expected);
}

TEST(CommandLine, DllOptionsMayBeRepeatedAndKeepTheirOrder) {
  const PackOptions options =
      parse_command_line(minimal_and({"--dll-search", "b", "--assume-system=x.dll", "--dll-search=a",
                                      "--allow-missing-dlls", "--assume-system", "y"}));
  EXPECT_EQ(options.dlls.search_folders, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(options.dlls.assumed_system, (std::vector<std::string>{"x.dll", "y"}));
  EXPECT_TRUE(options.dlls.allow_missing);
  EXPECT_FALSE(parse_command_line(kMinimal).dlls.allow_missing);
}

TEST(CommandLine, UsageErrors) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{}, "option --input is required"},
      {{"--main", "m.dll", "--output", "o.exe"}, "option --input is required"},
      {{"--input", "in", "--output", "o.exe"}, "option --main is required"},
      {{"--input", "in", "--main", "", "--output", "o.exe"}, "option --main needs a non-empty value"},
      {{"--input", "in", "--main", "m.dll"}, "one of --output or --block-output is required"},
      {minimal_and({"--block-output", "b"}), "give either --output or --block-output, not both"},
      {minimal_and({"--output", "again.exe"}), "option --output is given more than once"},
      {minimal_and({"--frobnicate"}), "unknown option '--frobnicate'"},
      {minimal_and({"--ouput", "x.exe"}), "unknown option '--ouput'; did you mean '--output'?"},
      {minimal_and({"--cahce"}), "unknown option '--cahce'; did you mean '--cache'?"},
      {minimal_and({"-threads=2"}), "unknown option '-threads=2'; did you mean '--threads'?"},
      {minimal_and({"--dll-serch", "lib"}), "unknown option '--dll-serch'; did you mean '--dll-search'?"},
      {minimal_and({"--gu"}), "unknown option '--gu'; did you mean '--gui'?"},
      {minimal_and({"--lvl", "3"}), "unknown option '--lvl'"},  // two slips in three letters
      {minimal_and({"-x"}), "unknown option '-x'"},
      {minimal_and({"-o", "again.exe"}), "option --output is given more than once"},
      {minimal_and({"--failure-exit-code", "0"}),
       "option --failure-exit-code takes a whole number from 1 to 255, not '0'"},
      {minimal_and({"--failure-exit-code=256"}),
       "option --failure-exit-code takes a whole number from 1 to 255, not '256'"},
      {{"--input", "i", "--main", "m", "--block-output", "b", "--force"},
       "option --force does not go with --block-output"},
      {{"--input", "i", "--main", "m", "--block-output", "b", "--failure-exit-code", "3"},
       "option --failure-exit-code does not go with --block-output"},
      {minimal_and({"stray"}), "unknown option 'stray'"},
      {minimal_and({"--console=yes"}), "unknown option '--console=yes'"},
      {minimal_and({"--level"}), "option --level needs a value"},
      {minimal_and({"--level", "0"}), "option --level takes a whole number from 1 to 22, not '0'"},
      {minimal_and({"--level", "23"}), "option --level takes a whole number from 1 to 22, not '23'"},
      {minimal_and({"--level", "-5"}), "option --level takes a whole number from 1 to 22, not '-5'"},
      {minimal_and({"--level", "9x"}), "option --level takes a whole number from 1 to 22, not '9x'"},
      {minimal_and({"--level="}), "option --level takes a whole number from 1 to 22, not ''"},
      {minimal_and({"--threads", "0"}), "option --threads takes a whole number from 1 to 256, not '0'"},
      {minimal_and({"--threads", "257"}), "option --threads takes a whole number from 1 to 256, not '257'"},
      {minimal_and({"--window-log", "9"}), "option --window-log takes a whole number from 10 to 27, not '9'"},
      {minimal_and({"--window-log", "28"}),
       "option --window-log takes a whole number from 10 to 27, not '28'"},
      {minimal_and({"--directory-spec", ""}), "option --directory-spec needs a non-empty value"},
      {{"--input", "i", "--main", "m", "--block-output", "b", "--icon", "a.ico"},
       "option --icon does not go with --block-output"},
      {{"--input", "i", "--main", "m", "--block-output", "b", "--utf8"},
       "option --utf8 does not go with --block-output"},
      {{"--list", "a.exe", "--extract", "a.exe"}, "give either --list or --extract, not both"},
      {{"--list", "a.exe", "--output", "x"}, "option --output does not go with --list"},
      {{"--list", "a.exe", "--input", "x"}, "option --input does not go with --list"},
      {{"--extract", "a.exe", "--console", "--output", "x"}, "option --console does not go with --extract"},
      {minimal_and({"--console", "--gui"}), "give either --console or --gui, not both"},
      {{"--input", "i", "--main", "m", "--block-output", "b", "--gui"},
       "option --gui does not go with --block-output"},
      {{"--extract", "a.exe"}, "option --output is required"},
      {{"--list="}, "option --list needs a non-empty value"},
      {minimal_and({"--utf8=yes"}), "unknown option '--utf8=yes'"},
      {minimal_and({"--dll-search", "lib", "--dll-search="}), "option --dll-search needs a non-empty value"},
      {{"--input", "i", "--main", "m", "--block-output", "b", "--dll-search", "lib"},
       "option --dll-search does not go with --block-output"},
      {minimal_and({"--exclude", "*.txt", "--exclude", "main.*"}),
       "--exclude 'main.*' matches the main library 'main.dll', which every pack needs"},
      {minimal_and({"--exclude="}), "option --exclude needs a non-empty value"},
      {{"--list", "a.exe", "--exclude", "x"}, "option --exclude does not go with --list"},
      {minimal_and({"--json"}), "option --json does not go with --output"},
      {{"--extract", "a.exe", "--output", "x", "--json"}, "option --json does not go with --extract"},
      {{"--version", "--quiet"}, "option --input is required"},
      {minimal_and({"--splash-timeout", "5"}), "option --splash-timeout needs --splash"},
      {minimal_and({"--splash", "s.png", "--splash-timeout", "3601"}),
       "option --splash-timeout takes a whole number from 0 to 3600, not '3601'"},
      {minimal_and({"--splash-delay", "100"}), "option --splash-delay needs --splash"},
      {minimal_and({"--splash", "s.png", "--splash-delay", "60001"}),
       "option --splash-delay takes a whole number from 0 to 60000, not '60001'"},
      {minimal_and({"--splash="}), "option --splash needs a non-empty value"},
      {{"--input", "i", "--main", "m", "--block-output", "b", "--error-dialog"},
       "option --error-dialog does not go with --block-output"},
      {{"--list", "a.exe", "--splash", "s.png"}, "option --splash does not go with --list"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    try {
      parse_command_line(c.arguments);
      ADD_FAILURE() << "accepted: " << joined;
    } catch (const PackFailure& failure) {
      EXPECT_EQ(failure.exit_code, kExitUsage) << joined;
      EXPECT_EQ(failure.message, c.message + " (see --help)") << joined;
    }
  }
}

}  // namespace
