// Interpreters and their scripts as one executable, Node.js and Lua: for a table of command
// lines, standard input and exit codes, the packed tool gives exactly what the plain interpreter
// gives for the same folder, per run and cached; the variable reaches the script; the per-run
// folder goes, and a second cached start unpacks nothing. The interpreters write their output to
// files: under wine 8 node cannot write to a pipe.
#include <windows.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

struct Interpreter {
  const wchar_t* name;     // node: node_app, node_tool.exe, node_tool_cached.exe, korvel-test-node
  const wchar_t* program;  // at the top of the application folder
  const wchar_t* script;   // below app\ of it
  const char* line_end;    // as its runtime writes text: Lua's C runtime in text mode
};
constexpr Interpreter kInterpreters[] = {{L"node", L"node.exe", L"main.js", "\n"},
                                         {L"lua", L"lua.exe", L"main.lua", "\r\n"}};

std::wstring built(const std::wstring& name) { return wine_path(KORVEL_INTERPRETERS_DIR) + L"\\" + name; }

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

TEST(Interpreters, PackedPerRunAndCachedGiveWhatThePlainInterpreterGives) {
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
  for (const Interpreter& interpreter : kInterpreters) {
    const std::wstring name = interpreter.name;
    const std::wstring folder = built(name + L"_app");
    const std::wstring cache = cache_name_folder(L"korvel-test-" + name);
    remove_tree(cache);
    ScratchFolder scratch;
    int run = 0;
    for (const auto& c : cases) {
      const std::wstring label = std::to_wstring(++run);
      std::vector<std::wstring> plain_arguments = {folder + L"\\app\\" + interpreter.script};
      plain_arguments.insert(plain_arguments.end(), c.arguments.begin(), c.arguments.end());
      const Outcome plain = run_in_own_folder(scratch, label + L" plain",
                                              folder + L"\\" + interpreter.program, plain_arguments, c.input);
      EXPECT_EQ(plain.exit_code, c.exit_code) << narrow(name) << " " << run << plain.err;
      EXPECT_EQ(plain.err, "arguments: " + std::to_string(c.arguments.size()) + interpreter.line_end)
          << narrow(name);
      for (const std::wstring& tool : {name + L"_tool.exe", name + L"_tool_cached.exe"}) {
        const Outcome packed =
            run_in_own_folder(scratch, label + L" " + tool, built(tool), c.arguments, c.input);
        EXPECT_EQ(packed.exit_code, plain.exit_code) << narrow(tool) << " " << run;
        EXPECT_EQ(packed.out, plain.out) << narrow(tool) << " " << run;
        EXPECT_EQ(packed.err, plain.err) << narrow(tool) << " " << run;
        EXPECT_EQ(packed.written, plain.written) << narrow(tool) << " " << run;
      }
      // Nothing of the per-run folder is left in the run's temporary folder.
      EXPECT_TRUE(folder_entries(scratch.path() + L"\\" + label + L" " + name + L"_tool.exe temp").empty());
    }
    remove_tree(cache);
  }
}

TEST(Interpreters, TheVariableReachesTheScriptAndASecondCachedStartUnpacksNothing) {
  for (const Interpreter& interpreter : kInterpreters) {
    const std::wstring name = interpreter.name;
    const std::wstring cache = cache_name_folder(L"korvel-test-" + name);
    remove_tree(cache);
    ScratchFolder scratch;
    const Outcome per_run = run_in_own_folder(scratch, L"per run", built(name + L"_tool.exe"), {L"env"}, "");
    EXPECT_EQ(per_run.exit_code, 0u) << per_run.err;
    const std::string temp = narrow(scratch.path() + L"\\per run temp\\onefile_");
    EXPECT_EQ(per_run.out.rfind("variable: " + temp, 0), 0u) << per_run.out;
    const std::string end = std::string("\\app") + interpreter.line_end;
    EXPECT_EQ(per_run.out.substr(per_run.out.size() - end.size()), end) << per_run.out;

    const std::wstring cached = built(name + L"_tool_cached.exe");
    const Outcome first = run_in_own_folder(scratch, L"first", cached, {L"env"}, "");
    const std::vector<std::wstring> published = published_caches(cache);
    ASSERT_EQ(published.size(), 1u) << narrow(name);
    EXPECT_EQ(first.out,
              "variable: " + narrow(cache + L"\\" + published[0] + L"\\app") + interpreter.line_end);
    const std::wstring program = cache + L"\\" + published[0] + L"\\" + interpreter.program;
    WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
    ASSERT_TRUE(GetFileAttributesExW(program.c_str(), GetFileExInfoStandard, &before));
    const Outcome second = run_in_own_folder(scratch, L"second", cached, {L"env"}, "");
    EXPECT_EQ(second.out, first.out);
    ASSERT_TRUE(GetFileAttributesExW(program.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
    EXPECT_EQ(published_caches(cache), published);
    EXPECT_TRUE(other_cache_folders(cache).empty());
    remove_tree(cache);
  }
}

}  // namespace
