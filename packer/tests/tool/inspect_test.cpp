// --list and --extract through the built tool: the exact listing, a faithful extraction, and one
// line with no output for files that are no packed executable or whose block is damaged.
#include <sys/stat.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/output_file.h"
#include "image/launcher_template.h"
#include "image/packed_image.h"
#include "pe/pe_headers.h"
#include "test_dlls.h"
#include "test_images.h"
#include "tool/pack.h"

namespace {

// Runs the built korvel-pack; one that hangs (on a fifo, say) is ended by the time limit.
ProgramRun korvel_pack(const std::vector<std::string>& arguments, ProgramLimits limits = {}) {
  limits.seconds = 120;
  return run_program(KORVEL_PACK_EXECUTABLE, arguments, limits);
}

std::vector<std::string> tree_of(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files.push_back(std::filesystem::relative(entry.path(), folder).string() + "=" +
                      read_file(entry.path()));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Inspect : public testing::Test {
 protected:
  void SetUp() override {
    if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
    input.write("main.dll", main_library_image());
    input.write("data/empty.bin", "");
    input.write("data/deeper/caf\xC3\xA9.txt", std::string(70000, 'c'));
    executable = work.path("app.exe");
    const ProgramRun packed =
        korvel_pack({"--input", input.path(), "--main", "main.dll", "--output", executable, "--templates",
                     template_folder(), "--level", "3", "--directory-spec", "{TEMP}\\x_{RANDOM}", "--version",
                     "2.0", "--product-version", "2.0 \xCE\xB2"});
    ASSERT_EQ(packed.exit_code, 0) << packed.output;
  }

  // A copy of the executable with `patch` applied to its block (offset 0 is "KAY").
  std::string damaged(const std::string& name,
                      const std::function<void(std::string& block, size_t offset)>& patch) {
    std::string image = read_file(executable);
    const size_t block = image.rfind("KAY\x28\xB5\x2F\xFD");
    patch(image, block);
    return work.write(name, image);
  }

  TestFolder input, work;
  std::string executable;
};

std::string stream_of(const std::vector<std::pair<std::u16string, std::string>>& entries);

// The payload id as sha256sum, an independent implementation, gives it for `stream`.
std::string payload_id_of(const std::string& stream) {
  TestFolder folder;
  const ProgramRun summed = run_program("sha256sum", {folder.write("stream", stream)});
  EXPECT_EQ(summed.exit_code, 0) << summed.output;
  return summed.output.substr(0, 32);
}

// The packed failure exit code, in both forms of --list; a default pack's reads as 2 above.
TEST_F(Inspect, ListShowsThePackedFailureExitCode) {
  const std::string coded = work.path("coded.exe");
  const ProgramRun packed =
      korvel_pack({"--input", input.path(), "--main", "main.dll", "--output", coded, "--templates",
                   template_folder(), "--level", "1", "--failure-exit-code", "77"});
  ASSERT_EQ(packed.exit_code, 0) << packed.output;
  EXPECT_NE(
      korvel_pack({"--list", coded}).output.find("\ncache: off, unpacked per run\nfailure exit code: 77\n"),
      std::string::npos);
  EXPECT_NE(korvel_pack({"--list", coded, "--json"}).output.find("},\n  \"failure_exit_code\": 77,\n"),
            std::string::npos);
  EXPECT_NE(korvel_pack({"--list", executable, "--json"}).output.find("\n  \"failure_exit_code\": 2,\n"),
            std::string::npos);
  // No exit code is above 255: such a header page is damaged.
  std::string image = read_file(coded);
  const size_t page = image.rfind(std::string("KORVEL\0\1", 8));
  ASSERT_NE(page, std::string::npos);
  image.replace(page + 0x0E14, 4, std::string("\x2C\x01\0\0", 4));  // 300
  const ProgramRun refused = korvel_pack({"--list", work.write("over.exe", image)});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.output,
            "korvel-pack: '" + work.path("over.exe") +
                "' is not a packed Korvel executable: its failure exit code is 300, above 255\n");
}

TEST_F(Inspect, ListShowsEntriesFrameAndTexts) {
  const ProgramRun listed = korvel_pack({"--list", executable});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  const std::string frame_line = listed.output.substr(listed.output.find("frame: "));
  const std::string main_image = main_library_image();
  const std::string stream = stream_of({{u"main.dll", main_image},
                                        {u"data\\empty.bin", ""},
                                        {u"data\\deeper\\caf\u00e9.txt", std::string(70000, 'c')}}) +
                             std::string(2, '\0');
  char main_line[64];
  std::snprintf(main_line, sizeof main_line, "%14zu  main.dll\n", main_image.size());
  EXPECT_EQ(listed.output, "entries (size in bytes, name):\n" + std::string(main_line) +
                               "             0  data\\empty.bin\n"
                               "         70000  data\\deeper\\caf\xC3\xA9.txt\n"
                               "3 entries, " +
                               std::to_string(70000 + main_image.size()) + " bytes\n" +
                               frame_line.substr(0, frame_line.find('\n') + 1) +
                               "directory spec: {TEMP}\\x_{RANDOM}\n"
                               "version: 2.0\n"
                               "file version: 2.0\n"
                               "product version: 2.0 \xCE\xB2\n"
                               "payload id: " +
                               payload_id_of(stream) +
                               "\n"
                               "cache: off, unpacked per run\n"
                               "failure exit code: 2\n"
                               "subsystem: GUI\n"
                               "main program: main.dll (a library whose run_code the launcher calls)\n"
                               "manifest options: none\n"
                               "version information: file 2.0.0.0, product 2.0.0.0\n"
                               "  FileVersion: 2.0\n"
                               "  InternalName: app\n"
                               "  OriginalFilename: app.exe\n"
                               "  ProductVersion: 2.0 \xCE\xB2\n"
                               "icon: none\n"
                               "imports (file: DLL, where the loader finds it):\n"
                               "  main.dll: KERNEL32.dll, system\n");
  // About 70 KB of stream: a 2^17 window, and the checksum the launcher checks.
  EXPECT_NE(frame_line.find(" bytes, declared window 131072 bytes, content checksum present\n"),
            std::string::npos)
      << frame_line;
}

// The subsystem, manifest options, version strings and icon sizes come from the image itself; a
// resource section that does not hold together gives one line.
TEST_F(Inspect, ListShowsWhatTheImageSays) {
  const std::string icon = work.write(
      "app.ico", ico_file({{16, bitmap_icon_image(16, 0xFF0000FF)}, {256, png_icon_image(256, 0)}}));
  const std::string console = work.path("console.exe");
  const ProgramRun packed =
      korvel_pack({"--input", input.path(), "--main", "main.dll", "--output", console, "--templates",
                   template_folder(), "--level", "1", "--console", "--utf8", "--require-admin", "--company",
                   "K\xC3\xB6rvel", "--icon", icon});
  ASSERT_EQ(packed.exit_code, 0) << packed.output;
  const ProgramRun listed = korvel_pack({"--list", console});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  const std::string tail = listed.output.substr(listed.output.find("subsystem: "));
  EXPECT_EQ(tail,
            "subsystem: console\n"
            "main program: main.dll (a library whose run_code the launcher calls)\n"
            "manifest options: --utf8 --require-admin\n"
            "version information: file 1.0.0.0, product 1.0.0.0\n"
            "  CompanyName: K\xC3\xB6rvel\n"
            "  FileVersion: 1.0.0\n"
            "  InternalName: console\n"
            "  OriginalFilename: console.exe\n"
            "  ProductVersion: 1.0.0\n"
            "icon: 16x16, 256x256\n"
            "imports (file: DLL, where the loader finds it):\n"
            "  main.dll: KERNEL32.dll, system\n");

  std::string image = read_file(console);
  const std::vector<unsigned char> head(image.begin(), image.end());
  const PeHeaders headers = read_pe_headers(head, image.size()).value();
  const SectionHeader& resources = headers.sections[static_cast<size_t>(find_section(headers, ".rsrc"))];
  // The root table's id entries: 65535 of them, far more than the section holds.
  image[resources.PointerToRawData + 14] = image[resources.PointerToRawData + 15] = '\xFF';
  const std::string broken = work.write("broken.exe", image);
  const ProgramRun refused = korvel_pack({"--list", broken});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.output, "korvel-pack: the resources of '" + broken +
                                "' are damaged: the root table's entries lie outside the section\n");
}

// The splash and the failure dialog show only in the listing of an executable packed with them.
TEST_F(Inspect, ListShowsTheSplashAndTheDialog) {
  const std::string splash = work.write("splash.png", png_icon_image(40, 0xFF102030));
  const std::string packed_path = work.path("splash.exe");
  const ProgramRun packed =
      korvel_pack({"--input", input.path(), "--main", "main.dll", "--output", packed_path, "--templates",
                   template_folder(), "--level", "1", "--splash", splash, "--splash-timeout", "7",
                   "--splash-delay", "250", "--error-dialog"});
  ASSERT_EQ(packed.exit_code, 0) << packed.output;
  const ProgramRun listed = korvel_pack({"--list", packed_path});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  const std::string size = std::to_string(png_icon_image(40, 0xFF102030).size());
  EXPECT_NE(
      listed.output.find("icon: none\n"
                         "splash: 40x40 PNG, " +
                         size +
                         " bytes, shown after 250 ms of unpacking, closed 7 s after the start at the latest\n"
                         "error dialog: on\n"
                         "imports"),
      std::string::npos)
      << listed.output;
  const ProgramRun json = korvel_pack({"--list", packed_path, "--json"});
  EXPECT_NE(
      json.output.find("  \"splash\": {\"format\": \"PNG\", \"width\": 40, \"height\": 40, \"bytes\": " +
                       size + ", \"timeout\": 7, \"delay_ms\": 250},\n  \"error_dialog\": true,\n"),
      std::string::npos)
      << json.output;

  const ProgramRun refused =
      korvel_pack({"--input", input.path(), "--main", "main.dll", "--output", work.path("refused.exe"),
                   "--templates", template_folder(), "--splash", work.write("not.png", "\x89PNG\r\n\x1a\n")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.output,
            "korvel-pack: splash image '" + work.path("not.png") +
                "' is not a PNG or BMP file that the launcher can show: it ends before its IEND "
                "chunk\n");
}

TEST_F(Inspect, ExtractWritesTheInputAgain) {
  for (const bool existing_empty_folder : {false, true}) {
    TestFolder out;
    const std::string folder = out.path("extracted");
    if (existing_empty_folder) std::filesystem::create_directory(folder);
    const ProgramRun extracted = korvel_pack({"--extract", executable, "--output", folder});
    ASSERT_EQ(extracted.exit_code, 0) << extracted.output;
    EXPECT_EQ(extracted.output, "");
    EXPECT_EQ(tree_of(folder), tree_of(input.path()));
    EXPECT_EQ(out.list(), std::vector<std::string>{"extracted"}) << "staging folder left behind";
  }
}

TEST_F(Inspect, ExtractRefusesAFolderWithContent) {
  work.write("full/keep.txt", "mine");
  const ProgramRun refused = korvel_pack({"--extract", executable, "--output", work.path("full")});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.output,
            "korvel-pack: output folder '" + work.path("full") + "' exists and is not empty\n");
  EXPECT_EQ(tree_of(work.path("full")), std::vector<std::string>{"keep.txt=mine"});
}

TEST_F(Inspect, RefusedFilesGiveOneLineAndNoOutput) {
  const std::string not_image = work.write("notes.txt", "hello");
  const std::string plain_template = template_folder() + "/" + kGuiTemplateName;
  const std::string flipped = damaged("flipped.exe", [](std::string& image, size_t block) {
    image[block + 40] = static_cast<char>(image[block + 40] ^ 0x55);  // inside the compressed data
  });
  const std::string bad_trailer = damaged("trailer.exe", [](std::string& image, size_t block) {
    // The block length from the header page before the block.
    const size_t length_field = block - 0x1000 + 8;
    uint64_t block_length = 0;
    for (size_t i = 8; i-- > 0;)
      block_length = block_length << 8 | static_cast<unsigned char>(image[length_field + i]);
    image[block + block_length - 10] = 1;  // one of the six zero bytes
  });
  const std::string header_gone =
      damaged("header.exe", [](std::string& image, size_t block) { image[block] = 'k'; });
  const std::string unknown_kind = damaged("kind.exe", [](std::string& image, size_t block) {
    image[block - 0x1000 + KORVEL_MAIN_KIND_OFFSET] = 7;  // in the header page before the block
  });
  const std::string fifo = work.path("pipe.exe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {work.path("missing.exe"),
       "couldn't read '" + work.path("missing.exe") + "': No such file or directory"},
      {fifo, "couldn't read '" + fifo + "': Not a regular file"},
      {input.path(), "couldn't read '" + input.path() + "': Not a regular file"},
      {not_image,
       "'" + not_image +
           "' is not a packed Korvel executable: the file is 5 bytes long, too short for an image"},
      {plain_template,
       "'" + plain_template +
           "' is not a packed Korvel executable: its attached data does not begin with \"KAY\" (a "
           "template has no attached data yet)"},
      {header_gone,
       "'" + header_gone +
           "' is not a packed Korvel executable: its attached data does not begin with \"KAY\" (a "
           "template has no attached data yet)"},
      {flipped, "the attached data of '" + flipped + "' is damaged: zstd: "},
      {bad_trailer, "the attached data of '" + bad_trailer +
                        "' is damaged: its trailer is not six zero bytes and the block length minus 8"},
      {unknown_kind, "'" + unknown_kind +
                         "' is not a packed Korvel executable: its main program kind is 7, neither 0 (a "
                         "library) nor 1 (an executable)"},
  };
  for (const auto& c : cases) {
    const ProgramRun listed = korvel_pack({"--list", c.file});
    EXPECT_EQ(listed.exit_code, 1) << c.file;
    // The zstd error text is zstd's own; the line up to it is ours.
    EXPECT_EQ(listed.output.substr(0, std::min(listed.output.size(), c.message.size() + 13))
                  .find("korvel-pack: " + c.message),
              0u)
        << listed.output;
    EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 1) << listed.output;

    TestFolder out;
    const ProgramRun extracted = korvel_pack({"--extract", c.file, "--output", out.path("x")});
    EXPECT_EQ(extracted.exit_code, 1);
    EXPECT_EQ(extracted.output, listed.output);
    EXPECT_EQ(out.list(), std::vector<std::string>{}) << "partial output for " << c.file;
  }
}

// The main command travels in its record behind the block: --list shows it as the launcher will
// build it, --json member by member; a record that does not hold together gives the damaged line.
TEST_F(Inspect, ListShowsTheMainCommandAndRefusesADamagedRecord) {
  const std::string tool = work.path("tool.exe");
  const ProgramRun packed = korvel_pack({"--input",         input.path(),
                                         "--main",          "main.dll",
                                         "--output",        tool,
                                         "--templates",     template_folder(),
                                         "--level",         "1",
                                         "--main-argument", "{APP}\\app\\main.js",
                                         "--main-argument", "two words",
                                         "--main-argument", "",
                                         "--environment",   "NODE_PATH={APP}\\node_modules",
                                         "--environment",   "Q=\"x\""});
  ASSERT_EQ(packed.exit_code, 0) << packed.output;
  const ProgramRun listed = korvel_pack({"--list", tool});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  const size_t main_line = listed.output.find("main program: ");
  ASSERT_NE(main_line, std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.substr(main_line, listed.output.find("manifest options: ") - main_line),
            "main program: main.dll {APP}\\app\\main.js \"two words\" \"\" (a library whose run_code the "
            "launcher calls)\n"
            "main program's environment:\n"
            "  NODE_PATH={APP}\\node_modules\n"
            "  Q=\"x\"\n");
  const ProgramRun json = korvel_pack({"--list", tool, "--json"});
  ASSERT_EQ(json.exit_code, 0) << json.output;
  EXPECT_NE(
      json.output.find("  \"main_program\": {\"name\": \"main.dll\", \"kind\": \"library\", \"arguments\": "
                       "[\"{APP}\\\\app\\\\main.js\", \"two words\", \"\"], \"environment\": "
                       "{\"NODE_PATH\": \"{APP}\\\\node_modules\", \"Q\": \"\\\"x\\\"\"}},\n"),
      std::string::npos)
      << json.output;

  // The record's size field, in the header page before the block, one text short or past the section.
  const std::string image = read_file(tool);
  const size_t block = image.rfind("KAY\x28\xB5\x2F\xFD");
  const size_t size_field = block - 0x1000 + KORVEL_MAIN_COMMAND_OFFSET + KORVEL_MAIN_RECORD_SIZE_AT;
  const struct {
    uint64_t size;
    std::string problem;
  } cases[] = {
      {2, "its main command's record ends inside text 1 of 5"},
      {1 << 20, "its main command's record of 1048576 bytes runs past its section"},
  };
  for (const auto& c : cases) {
    std::string broken = image;
    for (int i = 0; i < 8; ++i) broken[size_field + i] = static_cast<char>(c.size >> (8 * i));
    const std::string file = work.write("record.exe", broken);
    const ProgramRun refused = korvel_pack({"--list", file});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.output,
              "korvel-pack: the attached data of '" + file + "' is damaged: " + c.problem + "\n");
  }
}

// A zstd frame of `prefix` followed by `count` times `pattern`, compressed in pieces so that a
// stream of any length costs one piece of memory.
std::string frame_of(const std::string& prefix, const std::string& pattern = "", uint64_t count = 0) {
  const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
  ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 3);
  std::string frame, out(ZSTD_CStreamOutSize(), '\0');
  const auto feed = [&](const std::string& bytes, ZSTD_EndDirective mode) {
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    size_t left = 0;
    do {
      ZSTD_outBuffer piece{out.data(), out.size(), 0};
      left = ZSTD_compressStream2(context.get(), &piece, &in, mode);
      frame.append(out.data(), piece.pos);
    } while (mode == ZSTD_e_end ? left != 0 : in.pos < in.size);
  };
  feed(prefix, ZSTD_e_continue);
  const uint64_t per_piece =
      pattern.empty() ? 0 : std::max<uint64_t>(1, (uint64_t{1} << 20) / pattern.size());
  std::string piece;
  for (uint64_t i = 0; i < std::min(count, per_piece); ++i) piece += pattern;
  for (uint64_t done = 0; done < count; done += per_piece) {
    feed(count - done >= per_piece ? piece : piece.substr(0, (count - done) * pattern.size()),
         ZSTD_e_continue);
  }
  feed("", ZSTD_e_end);
  return frame;
}

// A payload stream of `entries` as given, names unchecked, without the end marker.
std::string stream_of(const std::vector<std::pair<std::u16string, std::string>>& entries) {
  std::string stream;
  for (const auto& [name, content] : entries) {
    for (char16_t unit : name + u'\0')
      stream += static_cast<char>(unit & 0xFF), stream += static_cast<char>(unit >> 8);
    for (int i = 0; i < 8; ++i) stream += static_cast<char>(static_cast<uint64_t>(content.size()) >> (8 * i));
    stream += content;
  }
  return stream;
}

// An executable from the real template whose block holds `frame`, the way a damaged or hostile
// file could.
std::string executable_with_frame(const TestFolder& folder, const std::string& frame) {
  std::string block = "KAY" + frame + std::string(6, '\0');
  for (int i = 0; i < 8; ++i) block += static_cast<char>(static_cast<uint64_t>(block.size()) >> (8 * i));

  const LauncherTemplate image = read_launcher_template(template_folder() + "/" + kGuiTemplateName);
  const std::vector<unsigned char> resources(16, 0);  // an empty resource directory
  const std::string path = folder.path("crafted.exe");
  OutputFile output(path);
  write_packed_executable(
      image, resources, SectionTexts{u"{TEMP}\\x_{RANDOM}", u"1", u"1", u"1"},
      [&](OutputFile& file, uint64_t) {
        file.write(block.data(), block.size());
        return static_cast<uint64_t>(block.size());
      },
      output);
  output.close();
  return path;
}

std::string executable_with_entries(const TestFolder& folder,
                                    const std::vector<std::pair<std::u16string, std::string>>& entries) {
  return executable_with_frame(folder, frame_of(stream_of(entries) + std::string(2, '\0')));
}

TEST_F(Inspect, ExtractRefusesWhatTheLauncherWouldRefuse) {
  const struct {
    std::vector<std::pair<std::u16string, std::string>> entries;
    std::string message;  // after "korvel-pack: '<file>' " or "korvel-pack: the attached data of '<file>' "
  } cases[] = {
      {{{u"main.dll", "MZ"}, {u"..\\evil.txt", "x"}},
       "holds the entry '..\\evil.txt', which the launcher would refuse to unpack"},
      {{{u"main.dll", "MZ"}, {u"C:x.txt", "x"}},
       "holds the entry 'C:x.txt', which the launcher would refuse to unpack"},
      {{{u"main.dll", "MZ"}, {u"a/b.txt", "x"}},
       "holds the entry 'a/b.txt', which the launcher would refuse to unpack"},
      {{{u"main.dll", "MZ"}, {u"\\root.txt", "x"}},
       "holds the entry '\\root.txt', which the launcher would refuse to unpack"},
      {{{u"main.dll", "MZ"}, {u"a\\\\b.txt", "x"}},
       "holds the entry 'a\\\\b.txt', which the launcher would refuse to unpack"},
      {{{u"main.dll", "MZ"}, {u"tab\there", "x"}},
       "holds the entry 'tab\\x09here', which the launcher would refuse to unpack"},
      // Names that a pack refuses: on Windows the first would be written to the NUL device.
      {{{u"main.dll", "MZ"}, {u"sub\\NUL.txt", "x"}},
       "holds an entry that korvel-pack would not pack: name 'sub\\NUL.txt' uses the reserved Windows device "
       "name "
       "'NUL'"},
      {{{u"main.dll", "MZ"}, {u".korvel-run", "x"}},
       "holds an entry that korvel-pack would not pack: name '.korvel-run' is taken by the launcher's run "
       "marker "
       "('.korvel-run' in any letter case), which it keeps at the top of the folder it unpacks to"},
      {{{u"main.dll", "MZ"}, {u"twice.txt", "1"}, {u"twice.txt", "2"}},
       "is damaged: its entry 'twice.txt' cannot be written: File exists (a name that occurs twice)"},
  };
  for (const auto& c : cases) {
    TestFolder folder;
    const std::string crafted = executable_with_entries(folder, c.entries);
    const ProgramRun extracted = korvel_pack({"--extract", crafted, "--output", folder.path("out")});
    EXPECT_EQ(extracted.exit_code, 1);
    const bool damaged = c.message.rfind("is damaged", 0) == 0;
    EXPECT_EQ(extracted.output,
              std::string(damaged ? "korvel-pack: the attached data of '" : "korvel-pack: '") + crafted +
                  "' " + c.message + "\n");
    EXPECT_EQ(folder.list(), std::vector<std::string>{"crafted.exe"}) << "partial output";
  }
}

// Blocks a few KiB long that decode to hundreds of MiB: the reader holds no more than the
// launcher's limit of a name, no size drives an allocation, and the listing does not grow with the
// number of entries, so each ends with the damaged-data line under a limit far below the stream.
TEST_F(Inspect, HostileBlocksEndWithTheDamagedLineWithinAMemoryLimit) {
  const std::string a_unit("a\0", 2);
  const struct {
    const char* title;
    std::string frame;
    std::string detail;
    bool extract;  // the many entries share a name, which --extract refuses at the second
  } cases[] = {
      {"a first name that never ends", frame_of("", a_unit, uint64_t{256} << 20),
       "an entry name runs past the 1023 UTF-16 units that the launcher holds", true},
      {"ten million entries and no end marker", frame_of("", stream_of({{u"a", ""}}), 10'000'000),
       "the payload stream ends without its end marker", false},
      // The name "main.dll" with its zero unit (18 bytes), the size 2^62, then 100 bytes.
      {"a size of 2^62",
       frame_of(stream_of({{u"main.dll", ""}}).substr(0, 18) + std::string("\0\0\0\0\0\0\0\x40", 8), "x",
                100),
       "the payload stream ends without its end marker", true},
  };
  for (const auto& c : cases) {
    TestFolder folder;
    const std::string crafted = executable_with_frame(folder, c.frame);
    const std::string line =
        "korvel-pack: the attached data of '" + crafted + "' is damaged: " + c.detail + "\n";
    const ProgramLimits limits{0, uint64_t{512} << 20};
    const ProgramRun listed = korvel_pack({"--list", crafted}, limits);
    EXPECT_EQ(listed.exit_code, 1) << c.title;
    EXPECT_EQ(listed.output, line) << c.title;
    if (!c.extract) continue;
    const ProgramRun extracted = korvel_pack({"--extract", crafted, "--output", folder.path("out")}, limits);
    EXPECT_EQ(extracted.exit_code, 1) << c.title;
    EXPECT_EQ(extracted.output, line) << c.title;
    EXPECT_EQ(folder.list(), std::vector<std::string>{"crafted.exe"}) << c.title;
  }
}

}  // namespace
