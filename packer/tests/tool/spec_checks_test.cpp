// Directory specs the packer accepts, warns about, and refuses: the launcher makes the folder a spec
// names for each run and deletes it afterwards, so the spec's text must name a folder of its own.
#include <gtest/gtest.h>

#include "base/text.h"
#include "test_folder.h"
#include "tool/spec_checks.h"
#include "tool/report.h"

namespace {

const BuildTexts kTexts{u"1.2.3", u"..\\..", u""};

// The usage error for `spec`, or "" when it is accepted; `shared` tells whether it lacks a per-run key.
std::string refusal(const std::string& spec, bool* shared = nullptr) {
  try {
    const bool per_run = check_directory_spec(spec, *utf8_to_utf16(spec), kTexts);
    if (shared) *shared = !per_run;
    return "";
  } catch (const PackFailure& failure) {
    EXPECT_EQ(failure.exit_code, kExitUsage) << spec;
    return failure.message;
  }
}

TEST(DirectorySpec, AbsoluteSpecsEndingInAFolderOfTheRunsOwnAreAccepted) {
  const struct {
    const char* spec;
    bool shared;
  } rows[] = {
      {"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}", false},
      {"{temp}\\{RANDOM}", false},
      {"{HOME}\\.cache\\app_{TIME}\\", false},
      {"{CACHE_DIR}\\app\\{PID}", false},
      {"{PROGRAM_DIR}\\unpacked_{RANDOM}", false},
      {"{TEMP}onefile_{PID}", false},  // beside the temporary folder, but a folder of its own
      {"C:\\apps\\k\xC3\xB6rvel_{PID}", false},
      {"c:/apps/{RANDOM}", false},
      {"{TEMP}\\{PROGRAM_BASE}\\run_{PID}", false},  // the program's text only moves the folder
      {"{TEMP}\\..\\app_{RANDOM}", false},
      {"{TEMP}\\app_{VERSION}", true},
      {"{CACHE_DIR}\\app", true},
      {"D:\\fixed folder", true},
  };
  for (const auto& row : rows) {
    bool shared = false;
    EXPECT_EQ(refusal(row.spec, &shared), "") << row.spec;
    EXPECT_EQ(shared, row.shared) << row.spec;
  }
}

TEST(DirectorySpec, SpecsThatCouldNameAnotherFolderAreRefused) {
  const std::string not_own =
      " ends in a component without literal text or a per-run key, which names the folder it begins with or "
      "one "
      "reached through dots: end it in a component with literal text or a per-run key ({PID}, {TIME}, "
      "{TIME_US} "
      "or {RANDOM}) (see --help)";
  const std::string not_absolute =
      " must be absolute: begin it with {TEMP}, {HOME}, {CACHE_DIR}, {PROGRAM_DIR} or a drive such as C:\\ "
      "(see --help)";
  const std::string program_at_end =
      " ends in a component with {PROGRAM}, {PROGRAM_BASE} or {PROGRAM_DIR}, whose text whoever starts the "
      "program chooses: end it in a component with literal text or a per-run key ({PID}, {TIME}, {TIME_US} "
      "or "
      "{RANDOM}) (see --help)";
  const struct {
    const char* spec;
    std::string reason;
  } rows[] = {
      {"{TEMP}", not_own},
      {"{TEMP}\\", not_own},
      {"{HOME}\\\\", not_own},
      {"{CACHE_DIR}", not_own},
      {"{PROGRAM_DIR}", program_at_end},
      {"C:\\", not_own},
      {"C:/", not_own},
      {"{TEMP}\\...", not_own},  // Windows drops trailing dots: the temporary folder itself
      {"{TEMP}\\x\\..", not_own},
      {"{TEMP}\\{FILE_VERSION}", not_own},     // "..\.." once the version text is in
      {"{TEMP}\\{PRODUCT_VERSION}", not_own},  // empty
      {"{TEMP}\\x_{PROGRAM_BASE}", program_at_end},
      {"{TEMP}\\{RANDOM}{PROGRAM}", program_at_end},
      {"onefile_{PID}", not_absolute},
      {"\\onefile_{PID}", not_absolute},
      {"C:onefile_{PID}", not_absolute},
      {"\\\\server\\share\\{PID}", not_absolute},
      {"{PROGRAM_BASE}_{PID}", not_absolute},
      {"{PID}\\x", not_absolute},
      {"{TEMP}\\x_{HOME}", " may hold {HOME} only at its very start (see --help)"},
      {"x{TEMP}\\y", " may hold {TEMP} only at its very start (see --help)"},
      {"{TEMP}\\x:y_{PID}",
       " has a colon that does not follow a drive letter, which would name a stream of another file (see "
       "--help)"},
      {"{TEMP}\\x_{PID", " is malformed: a '{' is not closed (see --help)"},
      {"{TEMP}\\x_{P{ID}", " is malformed: a '{' opens inside another placeholder (see --help)"},
      {"{TEMP}\\x}_{PID}", " is malformed: a '}' closes no placeholder (see --help)"},
      {"{TEMP}\\x_{}", " uses the unknown key '{}' (see --help)"},
      {"{TMP}\\x_{PID}", " uses the unknown key '{TMP}' (see --help)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(refusal(row.spec), "--directory-spec '" + std::string(row.spec) + "'" + row.reason);
  }
}

}  // namespace

namespace {

TEST(DirectorySpec, SharedFolderWarningIsOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  warn_directory_spec_shared("{CACHE_DIR}\\app");
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "korvel-pack: warning: --directory-spec '{CACHE_DIR}\\app' has no per-run key ({PID}, {TIME}, "
      "{TIME_US} or {RANDOM}): every run uses the same folder, and a run started while another one is going "
      "on ends with \"Error, target directory is in use by another run.\"\n");
}

// Refused before anything is read or compressed: no output, and an existing one untouched.
TEST(DirectorySpec, RefusedSpecLeavesNoOutput) {
  TestFolder input, output;
  input.write("main.dll", "MZ");
  output.write("app.exe", "old");
  const PackFailure failure =
      pack_failure(options_for({"--input", input.path(), "--main", "main.dll", "--output",
                                output.path("app.exe"), "--directory-spec", "{TEMP}"}));
  EXPECT_EQ(failure.exit_code, kExitUsage);
  EXPECT_EQ(failure.message.rfind("--directory-spec '{TEMP}' ends in a component without literal text", 0),
            0u);
  EXPECT_EQ(output.list(), std::vector<std::string>{"app.exe"});
  EXPECT_EQ(read_file(output.path("app.exe")), "old");
}

}  // namespace
