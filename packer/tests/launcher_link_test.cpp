// Linking: the assembler stub, the compiler's exact arguments (through a stand-in compiler that
// records them), failures of the compiler run, and a real mingw link where the compiler exists.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "child_process.h"
#include "launcher_link.h"
#include "pack.h"
#include "test_folder.h"

namespace {

// A compiler stand-in: records its arguments, keeps copies of the stub and of the block the stub
// includes, writes a dummy executable to the -o path and exits with `exit_code`.
std::string write_fake_compiler(const TestFolder& folder, int exit_code) {
  // The loop remembers the previous argument to find the path after -o, and takes the argument
  // ending in .S as the stub. The stub and the block named by its .incbin line are copied because
  // pack deletes its temporary folder before the test can look. The output is written before the
  // script exits, so a run with a failing exit code still leaves a file that pack has to remove.
  const std::string script = folder.write(
      "fake-g++",
      "#!/bin/sh\n"
      "here=$(dirname \"$0\")\n"
      "printf '%s\\n' \"$@\" > \"$here/arguments.txt\"\n"
      "prev=\n"
      "for a in \"$@\"; do\n"
      "  [ \"$prev\" = -o ] && out=$a\n"
      "  case $a in *.S) stub=$a ;; esac\n"
      "  prev=$a\n"
      "done\n"
      "cp \"$stub\" \"$here/stub-copy.S\"\n"
      "cp \"$(sed -n 's/^ *\\.incbin \"\\(.*\\)\"$/\\1/p' \"$stub\")\" \"$here/block-copy.bin\"\n"
      "printf 'linked' > \"$out\"\n"
      "exit " +
          std::to_string(exit_code) + "\n");
  // The script is started as a program, so it needs execute permission.
  chmod(script.c_str(), 0755);
  return script;
}

// getline drops the newline and reports no extra empty line after the last one, so the result has
// one element per recorded argument as long as no argument contains a newline itself.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Cuts at the last slash, "/tmp/x/stub.S" giving "/tmp/x". Without a slash rfind returns npos and
// the whole string comes back.
std::string parent_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

class LinkTest : public testing::Test {
 protected:
  // The kit files are empty because pack checks that they exist and the recording script never
  // opens them. The real link test replaces them.
  void SetUp() override {
    input.write("main.dll", "MZ library");
    input.write("data/table.bin", std::string(1000, 't'));
    for (const std::string& name : kKitFiles) kit.write(name, "");
  }
  // The environment belongs to the whole process, so a value left set would reach the tests that
  // run later.
  void TearDown() override { unsetenv("KORVEL_MINGW_CXX"); }

  // Passing --kit instead of --templates makes pack link the executable. `extra` goes after the
  // fixed arguments, and the output has a folder of its own, so listing that folder reveals
  // leftovers.
  PackOptions link_options(std::vector<std::string> extra = {}) const {
    std::vector<std::string> arguments = {
        "--input", input.path(), "--main",  "main.dll", "--output", output.path("app.exe"),
        "--kit",   kit.path(),   "--level", "1"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return options_for(arguments);
  }

  TestFolder input, kit, output, tools;
};

TEST(AssemblerStub, DefinesEverySymbolTheLauncherDeclares) {
  // The product version is empty: a lone terminator.
  const LinkSettings settings{"g++", "kit", false, u"{TEMP}\\\u00E9", u"1.0", u"2", u""};
  EXPECT_EQ(assembler_stub("/tmp/a b/\"q\"\\\n/block.bin", 1234, settings),
            "    .section .rdata,\"dr\"\n"
            "    .globl korvel_attached_data\n"
            "    .p2align 4\n"
            "korvel_attached_data:\n"
            "    .incbin \"/tmp/a b/\\\"q\\\"\\\\\\012/block.bin\"\n"
            "    .globl korvel_attached_data_length\n"
            "    .p2align 3\n"
            "korvel_attached_data_length:\n"
            "    .quad 1234\n"
            "    .globl korvel_directory_spec\n"
            "    .p2align 1\n"
            "korvel_directory_spec:\n"
            "    .short 123, 84, 69, 77, 80, 125, 92, 233, 0\n"
            "    .globl korvel_version\n"
            "    .p2align 1\n"
            "korvel_version:\n"
            "    .short 49, 46, 48, 0\n"
            "    .globl korvel_file_version\n"
            "    .p2align 1\n"
            "korvel_file_version:\n"
            "    .short 50, 0\n"
            "    .globl korvel_product_version\n"
            "    .p2align 1\n"
            "korvel_product_version:\n"
            "    .short 0\n");
}

TEST_F(LinkTest, RunsTheCompilerWithTheStubAndTheKit) {
  const struct {
    std::vector<std::string> extra;
    const char* subsystem;
  } cases[] = {{{}, "-mwindows"}, {{"--console"}, "-mconsole"}};
  for (const auto& c : cases) {
    // setenv copies the value, so the temporary string behind c_str() may go away after this
    // statement.
    setenv("KORVEL_MINGW_CXX", write_fake_compiler(tools, 0).c_str(), 1);
    pack(link_options(c.extra));

    const std::vector<std::string> arguments = lines_of(read_file(tools.path("arguments.txt")));
    // An ASSERT, because the next statement indexes the list and a shorter one must end the test
    // first.
    ASSERT_EQ(arguments.size(), 12u);
    // The temporary folder's name can't be predicted, so the stub path is taken from its place in
    // the list, the ninth argument, and checked by itself below.
    const std::string stub = arguments[8];
    // The order matters as well as the content: GNU ld searches archives from left to right, so a
    // library has to follow whatever uses it. pack runs inside this process, which is why getpid()
    // gives the suffix of the temporary output name.
    EXPECT_EQ(arguments, (std::vector<std::string>{
                             "-static", "-municode", c.subsystem, "-s", "-Wl,--no-insert-timestamp",
                             "-Wl,--file-alignment,4096", "-o",
                             output.path("app.exe") + ".tmp-" + std::to_string(getpid()), stub,
                             kit.path("korvel_manifest.o"), kit.path("libkorvel_launcher.a"),
                             kit.path("libkorvel_zstd.a")}));
    EXPECT_EQ(stub.substr(stub.rfind('/')), "/stub.S");
    EXPECT_FALSE(file_exists(parent_of(stub))) << "temporary folder left behind";
    // The compiler wrote to the .tmp- name, so finding app.exe alone shows that the file was
    // renamed and not copied.
    EXPECT_EQ(output.list(), std::vector<std::string>{"app.exe"});
    EXPECT_EQ(read_file(output.path("app.exe")), "linked");

    const std::string block = read_file(tools.path("block-copy.bin"));
    EXPECT_EQ(block.substr(0, 3), "KAY");
    const std::string stub_text = read_file(tools.path("stub-copy.S"));
    EXPECT_NE(stub_text.find(".incbin \"" + parent_of(stub) + "/block.bin\"\n"), std::string::npos)
        << stub_text;
    // The length symbol must match the bytes that .incbin pulls in, so it is compared with the
    // size of the copied block.
    EXPECT_NE(stub_text.find(".quad " + std::to_string(block.size()) + "\n"), std::string::npos) << stub_text;
  }
}

TEST_F(LinkTest, FailedCompilerLeavesTheOldOutput) {
  const std::string compiler = write_fake_compiler(tools, 3);
  setenv("KORVEL_MINGW_CXX", compiler.c_str(), 1);
  // The earlier output must survive a failed link. The script has already written its file to the
  // temporary name when it exits with 3, so the listing below also proves that this file was
  // deleted.
  output.write("app.exe", "previous");
  const PackFailure failure = pack_failure(link_options());
  EXPECT_EQ(failure.exit_code, kExitBadInput);
  EXPECT_EQ(failure.message, "linking failed: '" + compiler + "' exited with status 3");
  EXPECT_EQ(output.list(), std::vector<std::string>{"app.exe"});
  EXPECT_EQ(read_file(output.path("app.exe")), "previous");
  const std::string stub = lines_of(read_file(tools.path("arguments.txt"))).at(8);
  EXPECT_FALSE(file_exists(parent_of(stub))) << "temporary folder left behind";
}

TEST_F(LinkTest, MissingToolsAreFoundBeforeCompressing) {
  setenv("KORVEL_MINGW_CXX", write_fake_compiler(tools, 0).c_str(), 1);
  // The compiler exists in this half, so the missing archive is the one thing left to report.
  ASSERT_EQ(unlink(kit.path("libkorvel_zstd.a").c_str()), 0);
  EXPECT_EQ(pack_failure(link_options()).message,
            "kit file '" + kit.path("libkorvel_zstd.a") + "' not found");

  // The archive is still missing here, yet the message names the compiler, so the compiler is
  // looked up before the kit files.
  setenv("KORVEL_MINGW_CXX", "korvel-no-such-compiler", 1);
  EXPECT_EQ(pack_failure(link_options()).message,
            "compiler 'korvel-no-such-compiler' not found (set KORVEL_MINGW_CXX to its path)");
  // The script records its arguments as soon as it runs, so without this file no compiler was
  // started.
  EXPECT_FALSE(file_exists(tools.path("arguments.txt")));
  EXPECT_EQ(output.list(), std::vector<std::string>{});
}

// Goes from the highest byte down: the bytes 10 02 with size 2 give 0x02 and then 0x0210. `size`
// may be at most 4 to fit the result, and at() throws on an offset past the end instead of reading
// there.
uint32_t little_endian(const std::string& image, size_t offset, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(image.at(offset + i));
  return value;
}

// Offset of the "PE\0\0" signature; the COFF header (20 bytes) and the optional header follow it.
size_t pe_header(const std::string& image) { return little_endian(image, 0x3C, 4); }

// Optional header field Subsystem: 2 GUI, 3 console.
uint32_t pe_subsystem(const std::string& image) {
  // 4 bytes of signature, 20 of COFF header and 68 into the optional header. The offset 68 holds
  // for both PE32 and PE32+.
  return little_endian(image, pe_header(image) + 4 + 20 + 68, 2);
}

// COFF header field TimeDateStamp.
uint32_t pe_time_stamp(const std::string& image) { return little_endian(image, pe_header(image) + 4 + 4, 4); }

// The terminator is included so that a search can't match the mere beginning of a longer text: "1"
// becomes 31 00 00 00, which "1.0" does not contain at its start.
std::string utf16le(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text + u'\0') {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST_F(LinkTest, RealMingwLinkEmbedsTheBlockAndTheTextsReproducibly) {
  if (std::string(KORVEL_TEST_MINGW_CXX).empty()) GTEST_SKIP() << "no mingw compiler found at configure time";
  // A kit stand-in: an object that uses every constant the launcher declares, and empty archives.
  const std::string source = tools.write(
      "uses_constants.cpp",
      "extern \"C\" const unsigned char korvel_attached_data[];\n"
      "extern \"C\" const unsigned long long korvel_attached_data_length;\n"
      "extern \"C\" const wchar_t korvel_directory_spec[], korvel_version[], korvel_file_version[],\n"
      "    korvel_product_version[];\n"
      "int wmain() {\n"
      "  return korvel_attached_data[0] + static_cast<int>(korvel_attached_data_length) +\n"
      "         korvel_directory_spec[0] + korvel_version[0] + korvel_file_version[0] + "
      "korvel_product_version[0];\n"
      "}\n");
  // The object takes the name of a kit file that the link command already lists, so it gets linked
  // without any extra argument.
  const ProgramResult compiled =
      run_program(*find_program(KORVEL_TEST_MINGW_CXX), {"-c", "-o", kit.path("korvel_manifest.o"), source});
  ASSERT_TRUE(compiled.exited && compiled.code == 0);
  // These eight bytes are the signature of an ar archive and here an archive without members. They
  // replace the zero-length files from SetUp, which a real linker would have to read.
  kit.write("libkorvel_launcher.a", "!<arch>\n");
  kit.write("libkorvel_zstd.a", "!<arch>\n");
  setenv("KORVEL_MINGW_CXX", KORVEL_TEST_MINGW_CXX, 1);

  // Writes the block alone, from the same input and level as the links below, so its bytes can be
  // searched for in the finished executables. This relies on packing the same folder twice giving
  // the same block.
  pack(options_for({"--input", input.path(), "--main", "main.dll", "--block-output", output.path("block.bin"),
                    "--level", "1"}));
  const std::string block = read_file(output.path("block.bin"));
  // The first case sets both texts, with a letter outside ASCII that must arrive as the single
  // unit 00F6. The second sets neither and so fixes the defaults.
  const struct {
    std::vector<std::string> extra;
    uint32_t subsystem;
    std::u16string directory_spec;
    std::u16string version;
  } cases[] = {
      {{"--directory-spec", "{TEMP}\\k\xC3\xB6rvel_{RANDOM}", "--version", "3.1.4"},
       2,
       u"{TEMP}\\k\u00F6rvel_{RANDOM}",
       u"3.1.4"},
      {{"--console"}, 3, u"{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}", u"1.0.0"},
  };
  for (const auto& c : cases) {
    pack(link_options(c.extra));
    const std::string image = read_file(output.path("app.exe"));
    ASSERT_EQ(image.substr(0, 2), "MZ");
    EXPECT_EQ(pe_subsystem(image), c.subsystem);
    EXPECT_NE(image.find(block), std::string::npos) << "block not embedded verbatim";
    EXPECT_NE(image.find(utf16le(c.directory_spec)), std::string::npos);
    EXPECT_NE(image.find(utf16le(c.version)), std::string::npos);
    // A zero here is the effect of --no-insert-timestamp on the linker command.
    EXPECT_EQ(pe_time_stamp(image), 0u) << "a time stamp makes every link differ";
  }
}

}  // namespace
