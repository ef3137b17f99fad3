// The main program's fixed arguments and variables on the launcher's side: the record read from
// the section, {APP} expanded, and the child's environment block.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "abnormal_termination.h"
#include "child/child_environment.h"
#include "child/command_line.h"
#include "child/main_arguments.h"
#include "contract/section_layout.h"
#include "payload/main_command.h"
#include "probe.h"

namespace {

// A section's main command fields and its block, the record `texts` (each ending in its NUL) 8
// bytes behind the block's start, as korvel-pack would place it behind an 8-byte block.
struct Section {
  unsigned char fields[KORVEL_MAIN_COMMAND_SIZE] = {};
  std::vector<unsigned char> block;
};

Section section_with(uint32_t arguments, uint32_t variables, const std::wstring& texts, uint64_t size) {
  Section section;
  const uint64_t offset = KORVEL_BLOCK_OFFSET + 8;
  memcpy(section.fields + KORVEL_MAIN_ARGUMENT_COUNT_AT, &arguments, 4);
  memcpy(section.fields + KORVEL_MAIN_VARIABLE_COUNT_AT, &variables, 4);
  memcpy(section.fields + KORVEL_MAIN_RECORD_OFFSET_AT, &offset, 8);
  memcpy(section.fields + KORVEL_MAIN_RECORD_SIZE_AT, &size, 8);
  section.block.resize(8 + texts.size() * sizeof(wchar_t) + 64, 0xEE);
  memcpy(section.block.data() + 8, texts.data(), texts.size() * sizeof(wchar_t));
  return section;
}

std::vector<std::wstring> texts_of(const MainCommand& command) {
  std::vector<std::wstring> texts;
  const wchar_t* text = command.texts;
  for (uint32_t i = 0; i < command.argument_count + command.variable_count; ++i, text = next_main_text(text))
    texts.push_back(text);
  return texts;
}

TEST(MainCommandRecord, ArgumentsThenVariablesAndNoneWhenTheFieldsAreZero) {
  const std::wstring texts(L"{APP}\\main.js\0\0NODE_PATH={APP}\\nm\0", 34);
  const Section section = section_with(2, 1, texts, texts.size() * sizeof(wchar_t));
  const MainCommand command = decode_main_command(section.fields, section.block.data());
  EXPECT_EQ(command.argument_count, 2u);
  EXPECT_EQ(command.variable_count, 1u);
  EXPECT_EQ(texts_of(command), (std::vector<std::wstring>{L"{APP}\\main.js", L"", L"NODE_PATH={APP}\\nm"}));

  const unsigned char zero[KORVEL_MAIN_COMMAND_SIZE] = {};
  const MainCommand none = decode_main_command(zero, section.block.data());
  EXPECT_EQ(none.argument_count + none.variable_count, 0u);
  EXPECT_EQ(none.texts, nullptr);
}

// A record that korvel-pack did not write: its texts end before or after its size says.
KORVEL_PROBE(decode_damaged_record) {
  const std::wstring texts(L"ab\0cd\0", 6);
  const uint64_t sizes[] = {10, 14, 11};  // inside the second text, a text more, half a unit
  decode_main_command(section_with(2, 0, texts, sizes[std::stoi(arguments.at(0))]).fields,
                      section_with(2, 0, texts, 0).block.data());
  return 0;
}

TEST(MainCommandRecord, ADamagedRecordEndsTheProcessWithoutOutput) {
  for (const wchar_t* which : {L"0", L"1", L"2"})
    expect_silent_abnormal_termination(run_probe("decode_damaged_record", {which}));
}

TEST(MainText, AppIsTheFolderAndDoubledBracesAreOne) {
  const struct {
    std::wstring text;
    std::wstring expanded;
  } cases[] = {
      {L"{APP}\\app\\main.js", L"C:\\t d\\app\\main.js"},
      {L"{APP}{APP}", L"C:\\t dC:\\t d"},
      {L"{{APP}}", L"{APP}"},
      {L"{{{APP}}}", L"{C:\\t d}"},
      {L"", L""},
      {L"--version", L"--version"},
  };
  wchar_t output[64];
  for (const auto& c : cases) {
    ASSERT_TRUE(expand_main_text(output, 64, c.text.c_str(), L"C:\\t d"));
    EXPECT_EQ(std::wstring(output), c.expanded);
  }
}

TEST(MainText, FitsUpToTheCapacityAndNotOneCharacterMore) {
  wchar_t output[8];
  EXPECT_TRUE(expand_main_text(output, 8, L"x{APP}", L"C:\\abc"));  // 7 characters and the NUL
  EXPECT_EQ(std::wstring(output), L"xC:\\abc");
  EXPECT_FALSE(expand_main_text(output, 8, L"xy{APP}", L"C:\\abc"));
  EXPECT_FALSE(expand_main_text(output, 8, L"{APP}", L"C:\\abcdef"));
}

TEST(MainArguments, QuotedLengthIsWhatQuotingAppends) {
  for (const wchar_t* argument : {L"", L"plain", L"two words", L"a\\\\\"b", L"end\\\\", L"q \\\\", L"\"",
                                  L"C:\\dir\\", L"tab\there\\"}) {
    wchar_t line[64] = L"";
    size_t length = 0;
    append_quoted_argument(line, 64, &length, argument);
    EXPECT_EQ(quoted_length(argument), length);
  }
}

std::wstring name_of(const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); }

std::vector<std::wstring> entries_of(const wchar_t* block) {
  std::vector<std::wstring> entries;
  for (; *block; block += wcslen(block) + 1) entries.push_back(block);
  return entries;
}

// Ours with each variable replacing one of its name in any letter case, the hidden "=C:" entries
// first, then the rest by name with letter case aside: the order Windows keeps its block in.
TEST(ChildEnvironmentBlock, VariablesReplaceTheCallersAndTheBlockIsSorted) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"Korvel_Test_Replaced", L"old"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"KORVEL_TEST_KEPT", L"kept"));
  MainCommand command;
  command.argument_count = 1;
  command.variable_count = 2;
  const std::wstring texts(L"arg\0korvel_test_replaced={APP}\\x\0AAA_KORVEL_TEST_NEW={{y}}\0", 59);
  command.texts = texts.c_str();
  const wchar_t* block = child_environment_block(command, L"C:\\app");
  ASSERT_NE(block, nullptr);
  const std::vector<std::wstring> entries = entries_of(block);

  wchar_t* ours = GetEnvironmentStringsW();
  std::vector<std::wstring> expected;
  for (const std::wstring& entry : entries_of(ours)) {
    if (_wcsicmp(name_of(entry).c_str(), L"korvel_test_replaced") != 0) expected.push_back(entry);
  }
  FreeEnvironmentStringsW(ours);
  expected.push_back(L"korvel_test_replaced=C:\\app\\x");
  expected.push_back(L"AAA_KORVEL_TEST_NEW={y}");
  std::stable_sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) {
    if (a[0] == L'=' || b[0] == L'=') return a[0] == L'=' && b[0] != L'=';
    return CompareStringOrdinal(name_of(a).c_str(), -1, name_of(b).c_str(), -1, TRUE) == CSTR_LESS_THAN;
  });
  EXPECT_EQ(entries, expected);
  EXPECT_NE(std::find(entries.begin(), entries.end(), L"KORVEL_TEST_KEPT=kept"), entries.end());
  // Our own environment is as it was.
  wchar_t value[16];
  EXPECT_EQ(GetEnvironmentVariableW(L"KORVEL_TEST_REPLACED", value, 16), 3u);
  EXPECT_EQ(std::wstring(value), L"old");

  command.variable_count = 0;
  EXPECT_EQ(child_environment_block(command, L"C:\\app"), nullptr);
}

}  // namespace
