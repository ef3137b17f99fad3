// Which host names become which entry names, and which are refused.
#include <gtest/gtest.h>

#include "base/messages.h"
#include "payload/entry_names.h"

namespace {

std::string rejection(const std::string& relative_path) {
  try {
    entry_name_for(relative_path);
  } catch (const PackFailure& failure) {
    EXPECT_EQ(failure.exit_code, kExitBadInput) << relative_path;
    return failure.message;
  }
  return "";
}

std::string collision(const std::vector<std::string>& paths) {
  try {
    check_case_collisions(paths);
  } catch (const PackFailure& failure) {
    return failure.message;
  }
  return "";
}

std::string repeated(const std::string& text, size_t count) {
  std::string result;
  for (size_t i = 0; i < count; ++i) result += text;
  return result;
}

TEST(EntryName, IsUtf16WithBackslashes) {
  const struct {
    std::string relative_path;
    std::u16string entry_name;
  } cases[] = {
      {"main.dll", u"main.dll"},
      {"a/b/c.txt", u"a\\b\\c.txt"},
      {"caf\xC3\xA9/\xE6\x97\xA5.txt", u"caf\u00E9\\\u65E5.txt"},
      {"\xF0\x9F\x98\x80.bin", u"\U0001F600.bin"},  // one character, two units
      {".hidden/x..y", u".hidden\\x..y"},
      {"CONSOLE/COM10/LPT/nul_/con-x", u"CONSOLE\\COM10\\LPT\\nul_\\con-x"},  // not device names
      {"\x7F", u"\x7F"},                                                      // DEL is allowed
      {"sub/.korvel-run", u"sub\\.korvel-run"},  // the launcher's run marker lies only at the top
      {".korvel-run2", u".korvel-run2"},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_name_for(c.relative_path), c.entry_name) << c.relative_path;
}

TEST(EntryName, RefusesWhatWindowsOrTheLauncherCannotTake) {
  const struct {
    std::string relative_path;
    std::string message;
  } cases[] = {
      {"bad\xFF.txt", "name 'bad\\xFF.txt' is not valid UTF-8"},
      {"over\xC0\xAFlong", "name 'over\\xC0\\xAFlong' is not valid UTF-8"},
      {"sur\xED\xA0\x80rogate", "name 'sur\\xED\\xA0\\x80rogate' is not valid UTF-8"},
      {"cut\xE2\x82", "name 'cut\\xE2\\x82' is not valid UTF-8"},
      {"a/./b", "name 'a/./b' has a '.' or '..' component"},
      {"a/../b", "name 'a/../b' has a '.' or '..' component"},
      {"a:b", "name 'a:b' contains ':', which Windows does not allow in names"},
      {"x<y", "name 'x<y' contains '<', which Windows does not allow in names"},
      {"x>y", "name 'x>y' contains '>', which Windows does not allow in names"},
      {"say\"hi\"", "name 'say\"hi\"' contains '\"', which Windows does not allow in names"},
      {"back\\slash", "name 'back\\slash' contains '\\', which Windows does not allow in names"},
      {"a|b", "name 'a|b' contains '|', which Windows does not allow in names"},
      {"what?", "name 'what?' contains '?', which Windows does not allow in names"},
      {"dir/*.txt", "name 'dir/*.txt' contains '*', which Windows does not allow in names"},
      {"tab\there",
       "name 'tab\\x09here' contains control character 0x09, which Windows does not allow in names"},
      {"ends-in-space ",
       "name 'ends-in-space ' has a component ending in a space or a dot, which Windows drops"},
      {"dir./file", "name 'dir./file' has a component ending in a space or a dot, which Windows drops"},
      {"...", "name '...' has a component ending in a space or a dot, which Windows drops"},
      {"CON", "name 'CON' uses the reserved Windows device name 'CON'"},
      {"sub/con.txt", "name 'sub/con.txt' uses the reserved Windows device name 'CON'"},
      {"Nul.tar.gz", "name 'Nul.tar.gz' uses the reserved Windows device name 'NUL'"},
      {"aux .log", "name 'aux .log' uses the reserved Windows device name 'AUX'"},
      {"prn/x", "name 'prn/x' uses the reserved Windows device name 'PRN'"},
      {"com1.dll", "name 'com1.dll' uses the reserved Windows device name 'COM1'"},
      {"LPT9", "name 'LPT9' uses the reserved Windows device name 'LPT9'"},
      {"com\xC2\xB9.txt", "name 'com\xC2\xB9.txt' uses the reserved Windows device name 'COM\xC2\xB9'"},
      {".korvel-run",
       "name '.korvel-run' is taken by the launcher's run marker ('.korvel-run' in any letter case), which "
       "it "
       "keeps at the top of the folder it unpacks to"},
      {".KORVEL-Run",
       "name '.KORVEL-Run' is taken by the launcher's run marker ('.korvel-run' in any letter case), which "
       "it "
       "keeps at the top of the folder it unpacks to"},
  };
  for (const auto& c : cases) EXPECT_EQ(rejection(c.relative_path), c.message) << c.relative_path;
}

// --extract applies the same rules to the names a block stores, with backslashes between components.
TEST(EntryName, StoredNamesFollowTheSameRules) {
  const struct {
    std::string stored_name;
    std::string message;  // empty: accepted
  } cases[] = {
      {"sub\\deeper\\file.txt", ""},
      {"sub\\NUL.txt", "name 'sub\\NUL.txt' uses the reserved Windows device name 'NUL'"},
      {".Korvel-Run",
       "name '.Korvel-Run' is taken by the launcher's run marker ('.korvel-run' in any letter case), which "
       "it "
       "keeps at the top of the folder it unpacks to"},
      {"sub\\.korvel-run", ""},
      {"a/b", "name 'a/b' contains '/', which Windows does not allow in names"},
  };
  for (const auto& c : cases) {
    std::string message;
    try {
      entry_name_from_stored(c.stored_name);
    } catch (const PackFailure& failure) {
      message = failure.message;
    }
    EXPECT_EQ(message, c.message) << c.stored_name;
  }
}

TEST(EntryName, HoldsAtMost1023Units) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const struct {
    std::string relative_path;
    bool accepted;
  } cases[] = {
      {repeated("a", 1022), true},         {repeated("a", 1023), true},        {repeated("a", 1024), false},
      {repeated("d/", 511) + "x", true},  // 1023 units with the backslashes
      {repeated("d/", 511) + "xy", false}, {repeated(emoji, 511) + "a", true}, {repeated(emoji, 512), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rejection(c.relative_path).empty(), c.accepted) << c.relative_path.size() << " bytes";
  }
  EXPECT_EQ(rejection(repeated("a", 1024)),
            "name '" + repeated("a", 1024) + "' is 1024 UTF-16 units long; the launcher takes at most 1023");
}

TEST(CaseCollisions, RefusesNamesThatAreOnePathOnWindows) {
  const struct {
    std::vector<std::string> paths;
    std::string message;  // empty: accepted
  } cases[] = {
      {{"Readme.txt", "README.TXT"},
       "names 'Readme.txt' and 'README.TXT' differ only in letter case, so they are one file on Windows"},
      {{"a/b.txt", "a/B.txt"},
       "names 'a/b.txt' and 'a/B.txt' differ only in letter case, so they are one file on Windows"},
      {{"Data", "data/x.bin"},
       "name 'Data' and the folder 'data' differ only in letter case, so they are one path on Windows"},
      {{"LIB/x.dll", "lib"},
       "name 'lib' and the folder 'LIB' differ only in letter case, so they are one path on Windows"},
      {{"caf\xC3\xA9", "CAF\xC3\x89"},
       "names 'caf\xC3\xA9' and 'CAF\xC3\x89' differ only in letter case, so they are one file on Windows"},
      {{"Lib/a.dll", "lib/b.dll"}, ""},  // folders merge on Windows; the files stay apart
      {{"a/b", "a/c", "b/a"}, ""},
      {{"stra\xC3\x9F"
        "e",
        "STRASSE"},
       ""},  // no single-unit upper case for sharp s
  };
  for (const auto& c : cases) EXPECT_EQ(collision(c.paths), c.message) << c.paths[0];
}

}  // namespace
