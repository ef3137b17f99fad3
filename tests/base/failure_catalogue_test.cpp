// Each failure operation's exact bytes, channel and exit status, seen from outside.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "abnormal_termination.h"
#include "base/abnormal_termination.h"
#include "base/failure_catalogue.h"
#include "base/process_state.h"
#include "probe.h"
#include "system_text.h"

namespace {

// What FormatMessageA has for the code, with the line break it ends in removed; the
// test first makes sure there was a line break to remove.
std::string system_text(uint32_t code) {
  const std::string result = system_message(code);
  EXPECT_GE(result.size(), 2u) << "no system text for " << code;
  EXPECT_EQ(result.substr(result.size() - 2), "\r\n") << "system text for " << code << " has no line break";
  return result.substr(0, result.size() - 2);
}

KORVEL_PROBE(fail_with_message) { fail_with_message("Error, couldn't allocate memory."); }

TEST(Failure, MessageGoesToStandardOutputWithOneNewlineAndExitCode2) {
  ProcessResult result = run_probe("fail_with_message");
  EXPECT_EQ(result.exit_code, 2u);
  EXPECT_EQ(result.out, "Error, couldn't allocate memory.\r\n");  // text-mode stdout
  EXPECT_EQ(result.err, "");
}

// Argument: the code, in decimal.
KORVEL_PROBE(fail_with_system_error) {
  fail_with_system_error("Error, something failed.", static_cast<uint32_t>(std::stoul(arguments.at(0))));
}

// report_system_error returns; whatever follows it still runs.
KORVEL_PROBE(report_system_error) {
  report_system_error("Error, reported.", 5);
  fputs("after\n", stderr);
  return 7;
}

bool has_system_text(uint32_t code) { return !system_message(code).empty(); }

TEST(Failure, SystemErrorLineCarriesCodeAndTrimmedSystemText) {
  ASSERT_FALSE(has_system_text(65535));
  ASSERT_FALSE(has_system_text(0xFFFFFFFF));
  // Texts that name what the failed call was given, left as inserts when they are fetched alone.
  ASSERT_NE(system_text(ERROR_MR_MID_NOT_FOUND).find("%1"), std::string::npos);
  ASSERT_NE(system_text(ERROR_BAD_EXE_FORMAT).find("%1"), std::string::npos);
  const struct {
    uint32_t code;
    std::string expected;
  } rows[] = {
      {2, "Error, something failed. ([Error 2] " + system_text(2) + ")\r\n"},
      {0x80070005, "Error, something failed. ([Error -2147024891] " + system_text(0x80070005) + ")\r\n"},
      // Without a text of the system's to show, the code stands alone.
      {0xFFFFFFFF, "Error, something failed. ([Error -1])\r\n"},
      {65535, "Error, something failed. ([Error 65535])\r\n"},
      {ERROR_MR_MID_NOT_FOUND, "Error, something failed. ([Error 317])\r\n"},
      {ERROR_BAD_EXE_FORMAT, "Error, something failed. ([Error 193])\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    ProcessResult result = run_probe("fail_with_system_error", {std::to_wstring(row.code)});
    EXPECT_EQ(result.exit_code, 2u);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.expected);
  }
  ProcessResult reported = run_probe("report_system_error");
  EXPECT_EQ(reported.exit_code, 7u);
  EXPECT_EQ(reported.err, "Error, reported. ([Error 5] " + system_text(5) + ")\r\nafter\r\n");
}

// Argument: the entry path.
KORVEL_PROBE(fail_open_for_writing) { fail_open_for_writing(arguments.at(0).c_str()); }

TEST(Failure, OpenForWritingQuotesThePathOnStandardError) {
  const struct {
    const wchar_t* path;
    const char* expected;
  } rows[] = {
      {L"C:\\T\\onefile_1_2_3\\lib\\main.dll",
       "Error, failed to open 'C:\\T\\onefile_1_2_3\\lib\\main.dll' for writing.\r\n"},
      {L"C:\\caf\u00e9\\\u4e2d.txt", "Error, failed to open 'C:\\caf?\\?.txt' for writing.\r\n"},
      {L"C:\\\U0001F600.txt",
       "Error, failed to open 'C:\\??.txt' for writing.\r\n"},  // one '?' per UTF-16 unit
  };
  for (const auto& row : rows) {
    ProcessResult result = run_probe("fail_open_for_writing", {row.path});
    EXPECT_EQ(result.exit_code, 2u);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.expected);
  }
}

// Text left in the stdout buffer (a pipe is fully buffered) shows whether the stream was
// flushed on the way out.
KORVEL_PROBE(fail_spec_expansion) {
  printf("pending");
  fail_spec_expansion(L"{TEMP}\\onefile_{PID}_\u00e9");
}

KORVEL_PROBE(fail_with_message_after_pending_output) {
  printf("pending ");
  fail_with_message("Error, couldn't decode attached data.");
}

TEST(Failure, SpecExpansionWritesItsLineThenEndsAbnormallyWithoutFlushing) {
  ProcessResult result = run_probe("fail_spec_expansion");
  EXPECT_EQ(result.exit_code, abnormal_termination_status()) << std::hex << result.exit_code;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error, couldn't runtime expand spec '{TEMP}\\onefile_{PID}_?'.\r\n");
  // The exit with code 2, by contrast, flushes.
  ProcessResult flushed = run_probe("fail_with_message_after_pending_output");
  EXPECT_EQ(flushed.exit_code, 2u);
  EXPECT_EQ(flushed.out, "pending Error, couldn't decode attached data.\r\n");
}

KORVEL_PROBE(terminate_abnormally) {
  printf("pending");
  terminate_abnormally();
}

TEST(Failure, AbnormalTerminationIsSilent) {
  expect_silent_abnormal_termination(run_probe("terminate_abnormally"));
}

KORVEL_PROBE(fail_decode_attached_data) { fail_decode_attached_data(); }
KORVEL_PROBE(fail_find_attached_data_header) { fail_find_attached_data_header(); }
KORVEL_PROBE(fail_allocate_memory) { fail_allocate_memory(); }
KORVEL_PROBE(fail_unsafe_entry_name) { fail_unsafe_entry_name(); }
KORVEL_PROBE(fail_find_entry_point) { fail_find_entry_point(); }
KORVEL_PROBE(fail_register_control_handler) { fail_register_control_handler(); }
KORVEL_PROBE(fail_unpack_file) {
  SetLastError(ERROR_DISK_FULL);
  fail_unpack_file();
}
KORVEL_PROBE(fail_launch_child) { fail_launch_child(ERROR_ACCESS_DENIED); }
KORVEL_PROBE(fail_load_main_library) { fail_load_main_library(ERROR_MOD_NOT_FOUND); }
KORVEL_PROBE(fail_target_directory_exists) { fail_target_directory_exists(); }
KORVEL_PROBE(fail_target_directory_in_use) { fail_target_directory_in_use(); }
KORVEL_PROBE(fail_cache_path_link) { fail_cache_path_link(); }
KORVEL_PROBE(fail_cache_not_owned) { fail_cache_not_owned(); }
KORVEL_PROBE(fail_publish_cache) { fail_publish_cache(ERROR_ACCESS_DENIED); }

TEST(Failure, FixedMessagesHaveTheirExactTextChannelAndExitCode) {
  const struct {
    const char* probe;
    bool on_standard_error;
    std::string expected;
    uint32_t exit_code;
  } rows[] = {
      {"fail_decode_attached_data", false, "Error, couldn't decode attached data.\r\n", 2},
      {"fail_find_attached_data_header", false, "Error, couldn't find attached data header.\r\n", 2},
      {"fail_allocate_memory", false, "Error, couldn't allocate memory.\r\n", 2},
      {"fail_unsafe_entry_name", false, "Error, attached data names an unsafe path.\r\n", 2},
      {"fail_find_entry_point", false, "Error, DLL entry point not found.\r\n", 2},
      {"fail_register_control_handler", false, "Error, failed to register signal handler.\r\n", 2},
      {"fail_unpack_file", true,
       "Error, couldn't unpack file to target path. ([Error 112] " + system_text(112) + ")\r\n", 2},
      // No full stop after "child".
      {"fail_launch_child", true, "Error, couldn't launch child ([Error 5] " + system_text(5) + ")\r\n", 2},
      {"fail_load_main_library", true, "Error, load DLL. ([Error 126] " + system_text(126) + ")\r\n", 2},
      {"fail_target_directory_exists", false, "Error, target directory already exists.\r\n", 2},
      {"fail_target_directory_in_use", false, "Error, target directory is in use by another run.\r\n", 2},
      {"fail_cache_path_link", false,
       "Error, cache directory path runs through a junction or symbolic link.\r\n", 2},
      {"fail_cache_not_owned", false, "Error, cache directory is not owned by the user.\r\n", 2},
      {"fail_publish_cache", true,
       "Error, couldn't publish cache directory. ([Error 5] " + system_text(5) + ")\r\n", 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    ProcessResult result = run_probe(row.probe);
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(row.on_standard_error ? result.err : result.out, row.expected);
    EXPECT_EQ(row.on_standard_error ? result.out : result.err, "");
  }
}

// Arguments: the operation, the target directory. The directory holds a file that is still
// open for writing, as the entry being unpacked is when a write or a decode fails.
KORVEL_PROBE(fail_while_filling_target) {
  const std::wstring& operation = arguments.at(0);
  wcscpy(g_target_directory, arguments.at(1).c_str());
  CreateDirectoryW(g_target_directory, nullptr);
  CreateDirectoryW((arguments.at(1) + L"\\sub").c_str(), nullptr);
  g_open_entry_file = CreateFileW((arguments.at(1) + L"\\sub\\entry.bin").c_str(), GENERIC_WRITE,
                                  FILE_SHARE_WRITE, nullptr, CREATE_NEW, 0, nullptr);
  if (g_open_entry_file == INVALID_HANDLE_VALUE) return 90;
  g_target_created.store(operation != L"not_filling");
  if (operation == L"message" || operation == L"not_filling") fail_decode_attached_data();
  if (operation == L"system_error") fail_launch_child(ERROR_ACCESS_DENIED);
  if (operation == L"open_for_writing") fail_open_for_writing(L"C:\\x");
  if (operation == L"abnormal") terminate_abnormally();
  return 91;
}

TEST(Failure, ParentThatFailsWhileFillingTheTargetDirectoryRemovesItFirst) {
  const struct {
    const wchar_t* operation;
    bool removed;
    std::string out, err;
    uint32_t exit_code;
  } rows[] = {
      {L"message", true, "Error, couldn't decode attached data.\r\n", "", 2},
      {L"system_error", true, "", "Error, couldn't launch child ([Error 5] " + system_text(5) + ")\r\n", 2},
      {L"open_for_writing", true, "", "Error, failed to open 'C:\\x' for writing.\r\n", 2},
      // Before the parent fills the directory, and in the child, nothing is removed.
      {L"not_filling", false, "Error, couldn't decode attached data.\r\n", "", 2},
      // Abnormal termination stays immediate.
      {L"abnormal", false, "", "", abnormal_termination_status()},
  };
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  for (const auto& row : rows) {
    SCOPED_TRACE(narrow(row.operation));
    const std::wstring target =
        std::wstring(temp) + L"korvel_failure_" + std::to_wstring(GetCurrentProcessId());
    ProcessResult result = run_probe("fail_while_filling_target", {row.operation, target});
    EXPECT_EQ(result.exit_code, row.exit_code);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES, row.removed);
    DeleteFileW((target + L"\\sub\\entry.bin").c_str());
    RemoveDirectoryW((target + L"\\sub").c_str());
    RemoveDirectoryW(target.c_str());
  }
}

}  // namespace
