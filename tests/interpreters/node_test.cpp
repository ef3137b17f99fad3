// Node.js and its script as one executable: for a table of command lines, standard input and exit
// codes, the packed tool gives exactly what the plain node.exe gives for the same folder, per run
// and cached; the variable reaches process.env; the per-run folder goes, and a second cached start
// unpacks nothing. Node writes its output to files: under wine 8 it cannot write to a pipe.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

std::wstring node_folder() { return wine_path(KORVEL_NODE_FOLDER); }
std::wstring packed(const wchar_t* name) { return wine_path(KORVEL_NODE_PACKED_DIR) + L"\\" + name; }

struct Outcome {
  uint32_t exit_code;
  std::string out, err, written;
};

// Runs `program` with `arguments` after argument 0, from a current folder of its own under
// `scratch`, with `input` on standard input.
Outcome run_in_own_folder(ScratchFolder& scratch, const std::wstring& label, const std::wstring& program,
                          std::vector<std::wstring> arguments, const std::string& input) {
  ProcessOptions options;
  options.current_directory = scratch.make(label + L" cwd");
  options.output_folder = scratch.make(label + L" output");
  options.input = input;
  arguments.insert(arguments.begin(), program);
  const ProcessResult result = run_launcher(program, arguments, scratch.make(label + L" temp"), options);
  EXPECT_FALSE(result.timed_out) << narrow(label);
  const std::wstring written = options.current_directory + L"\\written.txt";
  return {result.exit_code, result.out, result.err, path_exists(written) ? read_file(written) : "(none)"};
}

TEST(Node, PackedPerRunAndCachedGiveWhatPlainNodeGives) {
  const struct {
    std::vector<std::wstring> arguments;
    std::string input;
    uint32_t exit_code;
  } cases[] = {
      {{}, "", 0},
      {{L"two words", L"say \"hi\"", L"back\\slash\\", L"a\\\\\"b", L"", L"\ttab"}, "piped\nlines\n", 0},
      {{L"\u00e4\u00f6\u00fc \u65e5\u672c", L"--version", L"-e", L"exit", L"1"}, "\u00e9", 1},
      {{L"exit", L"3"}, "x", 3},
      {{L"trailing\\\\", L"exit", L"255"}, "", 255},
  };
  const std::wstring cache = cache_name_folder(L"korvel-test-node");
  remove_tree(cache);
  ScratchFolder scratch;
  int run = 0;
  for (const auto& c : cases) {
    const std::wstring label = std::to_wstring(++run);
    std::vector<std::wstring> plain_arguments = {node_folder() + L"\\app\\main.js"};
    plain_arguments.insert(plain_arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome plain = run_in_own_folder(scratch, label + L" plain", node_folder() + L"\\node.exe",
                                            plain_arguments, c.input);
    EXPECT_EQ(plain.exit_code, c.exit_code) << plain.err;
    EXPECT_EQ(plain.err, "arguments: " + std::to_string(c.arguments.size()) + "\n");
    for (const wchar_t* tool : {L"node_tool.exe", L"node_tool_cached.exe"}) {
      const Outcome packed_run =
          run_in_own_folder(scratch, label + L" " + tool, packed(tool), c.arguments, c.input);
      EXPECT_EQ(packed_run.exit_code, plain.exit_code) << narrow(tool) << " " << run;
      EXPECT_EQ(packed_run.out, plain.out) << narrow(tool) << " " << run;
      EXPECT_EQ(packed_run.err, plain.err) << narrow(tool) << " " << run;
      EXPECT_EQ(packed_run.written, plain.written) << narrow(tool) << " " << run;
    }
    // Nothing of the per-run folder is left in the run's temporary folder.
    EXPECT_TRUE(folder_entries(scratch.path() + L"\\" + label + L" node_tool.exe temp").empty()) << run;
  }
  remove_tree(cache);
}

TEST(Node, TheVariableReachesProcessEnvAndASecondCachedStartUnpacksNothing) {
  const std::wstring cache = cache_name_folder(L"korvel-test-node");
  remove_tree(cache);
  ScratchFolder scratch;
  const Outcome per_run = run_in_own_folder(scratch, L"per run", packed(L"node_tool.exe"), {L"env"}, "");
  EXPECT_EQ(per_run.exit_code, 0u) << per_run.err;
  EXPECT_EQ(per_run.out.rfind("variable: ", 0), 0u) << per_run.out;
  EXPECT_NE(per_run.out.find("\\onefile_"), std::string::npos) << per_run.out;
  EXPECT_EQ(per_run.out.substr(per_run.out.size() - 5), "\\app\n") << per_run.out;

  const Outcome first = run_in_own_folder(scratch, L"first", packed(L"node_tool_cached.exe"), {L"env"}, "");
  const std::vector<std::wstring> published = published_caches(cache);
  ASSERT_EQ(published.size(), 1u);
  const std::wstring app = cache + L"\\" + published[0] + L"\\app";
  EXPECT_EQ(first.out, "variable: " + narrow(app) + "\n");
  const std::wstring node = cache + L"\\" + published[0] + L"\\node.exe";
  WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
  ASSERT_TRUE(GetFileAttributesExW(node.c_str(), GetFileExInfoStandard, &before));
  const Outcome second = run_in_own_folder(scratch, L"second", packed(L"node_tool_cached.exe"), {L"env"}, "");
  EXPECT_EQ(second.out, first.out);
  ASSERT_TRUE(GetFileAttributesExW(node.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
  EXPECT_EQ(published_caches(cache), published);
  EXPECT_TRUE(other_cache_folders(cache).empty());
  remove_tree(cache);
}

}  // namespace
