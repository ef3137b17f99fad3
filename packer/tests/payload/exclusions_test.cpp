// What --exclude leaves out of a small tree, and which empty folders a pack reports.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "payload/exclude_pattern.h"
#include "payload/source_tree.h"
#include "test_folder.h"

namespace {

using Names = std::vector<std::string>;

const Names kTreeFiles = {"main.dll",   ".git/config", ".git/objects/ab/cd", "app.pdb",        "build/out.o",
                          "data/a.txt", "data/b.log",  "data/sub/c.txt",     "data/sub/d.pdb", "src/.git"};

Names without(Names names, const Names& left_out) {
  for (const std::string& name : left_out) names.erase(std::find(names.begin(), names.end(), name));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Exclusions, PatternsAgainstATree) {
  TestFolder input;
  for (const std::string& name : kTreeFiles) input.write(name, name);
  std::filesystem::create_directories(input.path("logs"));
  std::filesystem::create_directories(input.path("cache/tmp/deeper"));
  const struct {
    Names patterns;
    Names left_out;
    Names empty_folders;
  } cases[] = {
      {{}, {}, {"cache", "logs"}},
      // Without a separator: the name at any depth, a folder with all it holds, a file as well.
      {{".git"}, {".git/config", ".git/objects/ab/cd", "src/.git"}, {"cache", "logs"}},
      {{".git/"}, {".git/config", ".git/objects/ab/cd"}, {"cache", "logs"}},  // folders only
      {{"*.pdb"}, {"app.pdb", "data/sub/d.pdb"}, {"cache", "logs"}},
      {{"da*"}, {"data/a.txt", "data/b.log", "data/sub/c.txt", "data/sub/d.pdb"}, {"cache", "logs"}},
      {{"DATA", "*.PDB"}, {}, {"cache", "logs"}},  // letter case counts
      // With one: the whole path; '*' stays in its component, "**/" spans none or more.
      {{"data/*.txt"}, {"data/a.txt"}, {"cache", "logs"}},
      {{"data/**/*.txt"}, {"data/a.txt", "data/sub/c.txt"}, {"cache", "logs"}},
      {{"**/c.txt", "data/b.???"}, {"data/sub/c.txt", "data/b.log"}, {"cache", "logs"}},
      {{"data\\sub", "\\build"}, {"data/sub/c.txt", "data/sub/d.pdb", "build/out.o"}, {"cache", "logs"}},
      // A folder left empty by the patterns, or left out itself, is not reported.
      {{"data/**"}, {"data/a.txt", "data/b.log", "data/sub/c.txt", "data/sub/d.pdb"}, {"cache", "logs"}},
      {{"logs", "cache/tmp"}, {}, {}},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& pattern : c.patterns) label += pattern + " ";
    const SourceTree tree = collect_source_tree(input.path(), "main.dll", c.patterns);
    Names packed;
    for (const SourceFile& file : tree.files) packed.push_back(file.relative_path);
    EXPECT_EQ(packed.front(), "main.dll") << label;
    std::sort(packed.begin(), packed.end());
    EXPECT_EQ(packed, without(kTreeFiles, c.left_out)) << label;
    EXPECT_EQ(tree.empty_folders, c.empty_folders) << label;
  }
}

// What is left out is not looked at: a fifo or a dangling link there is no refusal.
TEST(Exclusions, LeftOutEntriesAreNotExamined) {
  TestFolder input;
  input.write("main.dll", "MZ");
  input.write("run/state.txt", "x");
  ASSERT_EQ(mkfifo(input.path("run/control").c_str(), 0600), 0);
  std::filesystem::create_symlink(input.path("gone"), input.path("dangling"));
  const SourceTree tree = collect_source_tree(input.path(), "main.dll", {"run", "dangling"});
  ASSERT_EQ(tree.files.size(), 1u);
  EXPECT_EQ(tree.files[0].relative_path, "main.dll");
}

// One row of a table of the matcher: a pattern, a path and whether it is a folder's, and the answer.
struct MatcherCase {
  const char* pattern;
  const char* path;
  bool folder;
  bool matches;
};

void expect_each(const std::vector<MatcherCase>& cases) {
  for (const MatcherCase& c : cases) {
    EXPECT_EQ(exclude_pattern_matches(c.pattern, c.path, c.folder), c.matches)
        << c.pattern << " " << c.path << (c.folder ? " (folder)" : "");
  }
}

TEST(Exclusions, MatcherCornerCases) {
  expect_each({
      {"a/**/b", "a/x/y/b", false, true},
      {"a/**/b", "ab", false, false},
      {"x/a**b", "x/a/y/b", false, true},
      {"a/*", "a/x/y", false, false},
      {"?", "a/bc", false, false},
      {"a\\b\\", "a/b", true, true},
      {"a/b/", "a\\b", false, false},
      {"/a", "b/a", false, false},
      {"**/a", "a", true, true},
      {"**/**/a", "a", false, true},
      {"b/**/**/a", "b/a", false, true},
  });
}

// What happens to a pattern before any glob is matched: trailing separators make it match folders
// only, a separator anywhere else anchors it at the input folder (leading ones dropped), and
// without one it meets the last component only. The fuzz target's second matcher does the same
// steps the same way, so a fault here would not show as a difference there: these rows are worked
// out from the rules alone.
TEST(Exclusions, PatternPreprocessing) {
  expect_each({
      // Trailing separators: folders only, any number and either kind.
      {"a/", "a", true, true},
      {"a/", "a", false, false},
      {"a//\\", "a", true, true},
      {"a\\/", "a", false, false},
      // Only trailing separators: the rest has none, so it is a name at any depth.
      {"a/", "x/y/a", true, true},
      {"a/", "x/a/y", true, false},
      // A separator elsewhere anchors, and leading ones change nothing.
      {"x/a", "x/a", false, true},
      {"x/a", "y/x/a", false, false},
      {"/a", "a", false, true},
      {"//\\a", "a", false, true},
      {"\\a", "x/a", false, false},
      {"/x/a/", "x/a", true, true},
      {"/x/a/", "x/a", false, false},
      // No separator: the last component only, never the folders above it.
      {"a", "a/x", false, false},
      {"a", "x\\a", false, true},
      {"*", "x/y", false, true},
      // Nothing left once the separators are gone.
      {"/", "a", true, false},
      {"//", "a", false, false},
  });
}

}  // namespace
