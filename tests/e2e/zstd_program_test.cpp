// A program nobody here wrote, packed unchanged: zstd's command-line tool as zstd-onefile.exe
// must do exactly what zstd.exe does unpacked, for a table of zstd's own command lines. Each
// case runs both in a fresh copy of the same folder, with the same standard input, and
// compares exit code, standard output, standard error and the files left in the folder, byte
// for byte. zstd names itself by the last component of its argument 0, which for the packed
// run is the unpacked zstd.exe, so its messages hold the same name in both runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "e2e_support.h"

namespace {

void copy_tree(const std::wstring& from, const std::wstring& to) {
  create_folders(to);
  for (const std::wstring& name : list_files(from)) {
    const std::wstring path = to + L"\\" + name;
    create_folders(directory_part(path));
    ASSERT_TRUE(write_file(path, read_file(from + L"\\" + name))) << narrow(path);
  }
}

std::string text_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + " of the input\n";
  return text;
}

// The folder every case starts from: text files, a folder tree, a frame made by zstd.exe itself
// and a copy of it with one byte changed in its compressed block.
std::wstring make_seed(const std::wstring& seed) {
  create_folders(seed + L"\\folder\\sub");
  write_file(seed + L"\\input.txt", text_lines(3000));
  write_file(seed + L"\\-dash file.txt", "a name that looks like an option\n");
  write_file(seed + L"\\folder\\a.txt", text_lines(40));
  write_file(seed + L"\\folder\\sub\\b.txt", "b\n");
  write_file(seed + L"\\folder\\sub\\empty.txt", "");
  ProcessOptions options;
  options.current_directory = seed;
  const ProcessResult made =
      run_process(plain_zstd(), {plain_zstd(), L"-q", L"input.txt", L"-o", L"data.zst"}, options);
  EXPECT_EQ(made.exit_code, 0u) << made.err;
  std::string frame = read_file(seed + L"\\data.zst");
  EXPECT_GT(frame.size(), 100u);
  frame[frame.size() / 2] = static_cast<char>(frame[frame.size() / 2] ^ 0x5A);
  write_file(seed + L"\\damaged.zst", frame);
  return seed;
}

struct Case {
  const char* name;
  std::vector<std::wstring> arguments;  // after argument 0
  std::optional<std::string> input;     // standard input; nullopt: an empty pipe
  uint32_t exit_code;                   // what zstd.exe itself ends with
};

TEST(ZstdProgram, PackedUnchangedItBehavesExactlyAsUnpacked) {
  ScratchFolder scratch;
  const std::wstring seed = make_seed(scratch.make(L"seed"));
  const std::string text = text_lines(500);
  const std::string frame = read_file(seed + L"\\data.zst");
  const Case cases[] = {
      {"compress from standard input to standard output", {}, text, 0},
      {"decompress from standard input to standard output", {L"-d"}, frame, 0},
      {"compress from standard input to a file", {L"-", L"-o", L"from stdin.zst"}, text, 0},
      {"decompress a file to standard output", {L"-dc", L"data.zst"}, std::nullopt, 0},
      {"compress a file beside it", {L"input.txt"}, std::nullopt, 0},
      {"compress at level 19 to an output with a space",
       {L"-19", L"input.txt", L"-o", L"out file.zst"},
       std::nullopt,
       0},
      {"decompress a file to a file", {L"-d", L"data.zst", L"-o", L"restored.txt"}, std::nullopt, 0},
      {"-r on a folder", {L"-r", L"folder"}, std::nullopt, 0},
      {"-t on a good frame", {L"-t", L"data.zst"}, std::nullopt, 0},
      {"-t on a damaged frame", {L"-t", L"damaged.zst"}, std::nullopt, 1},
      {"-d on a damaged frame", {L"-d", L"damaged.zst", L"-o", L"damaged.txt"}, std::nullopt, 1},
      {"an output that exists, and no one to say yes", {L"input.txt", L"-o", L"data.zst"}, std::nullopt, 1},
      {"a missing file", {L"missing.txt"}, std::nullopt, 1},
      {"an unknown option", {L"--no-such-option"}, std::nullopt, 1},
      {"-h", {L"-h"}, std::nullopt, 0},
      {"-l", {L"-l", L"data.zst"}, std::nullopt, 0},
      {"odd arguments",
       {L"-q", L"", L"say \"hi\".txt", L"tab\there", L"trail\\", L"two  spaces\\\\", L"\\\"",
        L"caf\u00e9.txt"},
       std::nullopt,
       1},
      {"a name after --", {L"-q", L"--", L"-dash file.txt"}, std::nullopt, 0},
  };
  const std::wstring zstd = plain_zstd();
  const std::wstring packed = packed_fixture(L"zstd-onefile.exe");
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring number = std::to_wstring(++index);
    const std::wstring plain_folder = scratch.path() + L"\\plain " + number;
    const std::wstring packed_folder = scratch.path() + L"\\packed " + number;
    copy_tree(seed, plain_folder);
    copy_tree(seed, packed_folder);
    ProcessOptions options;
    options.input = c.input.value_or("");
    std::vector<std::wstring> arguments = c.arguments;

    options.current_directory = plain_folder;
    arguments.insert(arguments.begin(), zstd);
    const ProcessResult plain = run_process(zstd, arguments, options);
    options.current_directory = packed_folder;
    arguments[0] = packed;
    const std::wstring temp = scratch.make(L"temp " + number);
    const ProcessResult onefile = run_launcher(packed, arguments, temp, options);

    EXPECT_EQ(plain.exit_code, c.exit_code) << plain.err;
    EXPECT_EQ(onefile.exit_code, plain.exit_code);
    EXPECT_EQ(onefile.out, plain.out);
    EXPECT_EQ(onefile.err, plain.err);
    expect_same_files(plain_folder, packed_folder);
    EXPECT_TRUE(folder_entries(temp).empty());
  }
}

}  // namespace
