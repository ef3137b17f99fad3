// Directory creation and its memo, seen through the file system: a directory that the
// memo answers for is not created again, even after it has been removed behind its back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwctype>
#include <string>

#include "payload/directories.h"
#include "payload_fixtures.h"
#include "probe.h"

namespace {

bool make_directory(const std::wstring& path) { return CreateDirectoryW(path.c_str(), nullptr) != 0; }
bool remove_directory(const std::wstring& path) { return RemoveDirectoryW(path.c_str()) != 0; }

// A drive letter that names no drive: creating "X:" there would fail, so a true answer
// shows that no creation was tried.
std::wstring unmapped_drive() {
  DWORD drives = GetLogicalDrives();
  for (int letter = 25; letter >= 2; --letter) {
    if (!(drives & (1u << letter))) return std::wstring(1, static_cast<wchar_t>(L'A' + letter)) + L":";
  }
  return {};
}

TEST(Directories, ChainOfMissingDirectoriesIsCreatedDownFromTheFirstThatExists) {
  ScratchFolder folder;
  const std::wstring top = folder.path() + L"\\chain";
  const std::wstring file = top + L"\\a\\b\\file.bin";
  EXPECT_TRUE(create_parent_directories(file.c_str()));
  for (const wchar_t* directory : {L"", L"\\a", L"\\a\\b"}) EXPECT_TRUE(path_exists(top + directory));
  EXPECT_FALSE(path_exists(file));
}

TEST(Directories, HundredsOfMissingLevelsAreCreated) {
  ScratchFolder folder;
  const std::wstring top = folder.path() + L"\\deep";
  std::wstring deepest = top;
  for (int level = 0; level < 400; ++level) deepest += L"\\d";
  EXPECT_TRUE(create_parent_directories((deepest + L"\\file.bin").c_str()));
  EXPECT_TRUE(path_exists(deepest));
}

TEST(Directories, PathsWhoseParentNeedsNoCreationAreAcceptedAsTheyAre) {
  const std::wstring drive = unmapped_drive();
  ASSERT_FALSE(drive.empty());
  // No backslash after the first unit: nothing to create, and the first unit is never a
  // separator (an empty parent could not be created).
  for (const std::wstring& path :
       {std::wstring(L"plain.bin"), std::wstring(L"\\rooted.bin"), drive + L"\\x"}) {
    SCOPED_TRACE(narrow(path));
    EXPECT_TRUE(create_parent_directories(path.c_str()));
  }
  EXPECT_TRUE(ensure_directory(drive.c_str()));
}

TEST(Directories, MemoAnswersOnlyForTheExactSpelling) {
  struct Case {
    const wchar_t* second_spelling_suffix;  // appended to the directory's own path
    bool upper_case;
    bool created_again;
  };
  const Case cases[] = {
      {L"", false, false},   // the same text: answered from the memo
      {L"", true, true},     // other letter case: a different memo entry
      {L"\\", false, true},  // with a trailing backslash: different as well
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const std::wstring directory = folder.path() + L"\\memo";
    ASSERT_TRUE(ensure_directory(directory.c_str()));
    ASSERT_TRUE(remove_directory(directory));
    std::wstring second = directory + c.second_spelling_suffix;
    if (c.upper_case) {
      for (wchar_t& unit : second) unit = static_cast<wchar_t>(towupper(unit));
    }
    SCOPED_TRACE(narrow(second));
    EXPECT_TRUE(ensure_directory(second.c_str()));
    EXPECT_EQ(path_exists(directory), c.created_again);
  }
}

TEST(Directories, FileInTheWayCountsAsExistingAndMissingParentsAsFailure) {
  ScratchFolder folder;
  const std::wstring top = folder.path() + L"\\in_the_way";
  ASSERT_TRUE(make_directory(top));
  ASSERT_TRUE(write_file(top + L"\\file", ""));
  EXPECT_TRUE(ensure_directory((top + L"\\file").c_str()));
  EXPECT_FALSE(ensure_directory((top + L"\\missing\\child").c_str()));
  // A directory that cannot exist below a file: the walk up gives up there.
  EXPECT_FALSE(create_parent_directories((top + L"\\file\\below\\entry.bin").c_str()));
  EXPECT_FALSE(path_exists(top + L"\\file\\below"));
}

// Argument: a directory to fill. The first use records the profile folder, so 1,023 more
// fill the memo; a further directory is then created but not recorded.
KORVEL_PROBE(memo_fills_up) {
  const std::wstring base = arguments.at(0);
  if (!make_directory(base)) return 3;
  for (int i = 1; i <= 1023; ++i) {
    if (!ensure_directory((base + L"\\" + std::to_wstring(i)).c_str())) return 4;
  }
  const std::wstring recorded = base + L"\\1023";
  const std::wstring unrecorded = base + L"\\1024";
  if (!ensure_directory(unrecorded.c_str()) || !path_exists(unrecorded)) return 5;
  if (!remove_directory(recorded) || !remove_directory(unrecorded)) return 6;
  if (!ensure_directory(recorded.c_str()) || path_exists(recorded)) return 7;
  if (!ensure_directory(unrecorded.c_str()) || !path_exists(unrecorded)) return 8;
  return 0;
}

TEST(Directories, ProfileFolderTakesTheFirstSlotAndAFullMemoRecordsNoMore) {
  ScratchFolder folder;
  const std::wstring base = folder.path() + L"\\full_memo";
  EXPECT_EQ(run_probe("memo_fills_up", {base}).exit_code, 0u);
}

}  // namespace
