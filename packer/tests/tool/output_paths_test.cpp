// Outputs the packer refuses before it reads or compresses anything, and the mode of what it writes.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "image/block_reader.h"
#include "test_folder.h"
#include "test_dlls.h"
#include "test_images.h"
#include "tool/pack.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(OutputPath, InsideTheInputFolderOrOnAFileItReadsIsAUsageError) {
  TestFolder input, work;
  const std::string in = input.path();
  input.write("myapp.dll", "MZ");
  input.write("config.txt", "cfg");
  const std::string icon = work.write("art/app.ico", "not read");
  const std::string template_file = work.write("templates/launcher-gui.exe", "not read");
  const std::string link = work.path("link");
  ASSERT_EQ(symlink(in.c_str(), link.c_str()), 0);
  const auto inside = [](const std::string& option, const std::string& output, const std::string& folder) {
    return option + " '" + output + "' lies inside the input folder '" + folder +
           "': korvel-pack never writes over what it packs (see --help)";
  };
  const std::string roundabout =
      work.path("art/../") + "../" + fs::path(in).filename().string() + "/config.txt";
  const struct {
    std::vector<std::string> arguments;  // besides --main
    std::string message;
  } cases[] = {
      {{"--input", in, "--output", in + "/myapp.dll"}, inside("--output", in + "/myapp.dll", in)},
      {{"--input", in, "--output", in + "/new/app.exe"}, inside("--output", in + "/new/app.exe", in)},
      {{"--input", in, "--output", in}, inside("--output", in, in)},
      {{"--input", in, "--block-output", roundabout}, inside("--block-output", roundabout, in)},
      // Through a link, either way.
      {{"--input", link, "--block-output", in + "/config.txt"},
       inside("--block-output", in + "/config.txt", link)},
      {{"--input", in + "/", "--output", link + "/app.exe"}, inside("--output", link + "/app.exe", in + "/")},
      {{"--input", in, "--output", icon, "--icon", icon},
       "--output '" + icon + "' is the icon '" + icon + "' that korvel-pack reads (see --help)"},
      {{"--input", in, "--output", template_file, "--templates", work.path("templates")},
       "--output '" + template_file + "' is the template '" + template_file +
           "' that korvel-pack reads (see --help)"},
  };
  for (const auto& c : cases) {
    const PackFailure failure = pack_failure(options_for(joined(c.arguments, {"--main", "myapp.dll"})));
    EXPECT_EQ(failure.exit_code, kExitUsage) << c.message;
    EXPECT_EQ(failure.message, c.message);
  }
  EXPECT_EQ(input.list(), (std::vector<std::string>{"config.txt", "myapp.dll"}));
  EXPECT_EQ(read_file(in + "/myapp.dll"), "MZ");
  EXPECT_EQ(read_file(in + "/config.txt"), "cfg");
  EXPECT_EQ(read_file(icon), "not read");
  EXPECT_EQ(read_file(template_file), "not read");
}

// A folder, a device, a fifo or a socket is refused before anything is compressed, and stays.
TEST(OutputPath, AnExistingOutputMustBeARegularFile) {
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  fs::create_directory(work.path("folder"));
  ASSERT_EQ(mkfifo(work.path("fifo").c_str(), 0600), 0);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path, sizeof address.sun_path, "%s", work.path("socket").c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  // A private copy of /dev/null, where the system allows making one.
  const bool have_device = mknod(work.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const struct {
    const char* name;
    const char* kind;
    fs::file_type type;
  } cases[] = {
      {"folder", "a folder", fs::file_type::directory},
      {"fifo", "a fifo", fs::file_type::fifo},
      {"socket", "a socket", fs::file_type::socket},
      {"null", "a device", fs::file_type::character},
  };
  for (const auto& c : cases) {
    if (c.type == fs::file_type::character && !have_device) continue;
    for (const char* option : {"--output", "--block-output"}) {
      const PackFailure failure = pack_failure(options_for(
          {"--input", input.path(), "--main", "main.dll", option, work.path(c.name), "--level", "1"}));
      EXPECT_EQ(failure.exit_code, kExitBadInput);
      EXPECT_EQ(failure.message, "output '" + work.path(c.name) + "' exists and is " + c.kind +
                                     "; korvel-pack replaces only a regular file");
      EXPECT_EQ(fs::symlink_status(work.path(c.name)).type(), c.type) << c.name;
    }
  }
  EXPECT_EQ(work.list().size(), have_device ? 4u : 3u) << "a temporary output was left behind";
}

// An existing --output is replaced only when it is empty or a packed executable (through a
// link, what it points to); anything else needs --force, and is refused before compressing.
TEST(OutputPath, OnlyAPackedExecutableOrAnEmptyFileIsReplacedWithoutForce) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  const auto pack_to = [&](const std::string& output, std::vector<std::string> extra) {
    return options_for(joined({"--input", input.path(), "--main", "main.dll", "--output", output,
                               "--templates", template_folder(), "--level", "1"},
                              extra));
  };
  const std::string packed = work.path("packed.exe");
  pack(pack_to(packed, {}));
  const std::string packed_bytes = read_file(packed);
  const std::string source = "int main() { return 0; }\n";
  const std::string template_bytes = read_file(template_folder() + "/launcher-gui.exe");
  const struct {
    const char* name;
    std::string content;  // what is there before the pack
    bool link;            // a link to a file of that content
    std::vector<std::string> extra;
    bool replaced;
  } cases[] = {
      {"empty.exe", "", false, {}, true},
      {"old.exe", packed_bytes, false, {}, true},
      {"important.cpp", source, false, {}, false},
      {"linked.cpp", source, true, {}, false},
      {"template.exe", template_bytes, false, {}, false},  // a launcher section, no attached data
      {"library.dll", main_library_image(), false, {}, false},
      {"forced.cpp", source, false, {"--force"}, true},
  };
  for (const auto& c : cases) {
    const std::string output = work.path(c.name);
    const std::string target = c.link ? work.path(std::string(c.name) + ".target") : output;
    work.write(fs::path(target).filename().string(), c.content);
    if (c.link) {
      ASSERT_EQ(symlink(target.c_str(), output.c_str()), 0);
    }
    if (c.replaced) {
      pack(pack_to(output, c.extra));
      EXPECT_NO_THROW(open_packed_block(output)) << c.name;
      continue;
    }
    const PackFailure failure = pack_failure(pack_to(output, c.extra));
    EXPECT_EQ(failure.exit_code, kExitBadInput) << c.name;
    EXPECT_EQ(failure.message,
              "'" + output + "' exists and is not a packed executable; remove it or pass --force");
    EXPECT_EQ(read_file(target), c.content) << c.name;
    EXPECT_EQ(fs::is_symlink(output), c.link) << c.name;
  }
  // A link to nothing holds nothing to lose.
  ASSERT_EQ(symlink(work.path("nowhere").c_str(), work.path("dangling.exe").c_str()), 0);
  pack(pack_to(work.path("dangling.exe"), {}));
  EXPECT_NO_THROW(open_packed_block(work.path("dangling.exe")));
  EXPECT_EQ(work.list().size(), 10u) << "a temporary output was left behind";
}

// As a linker's output: the executable gets the execute bits that the umask allows, the block none.
TEST(OutputPath, TheExecutableGetsTheExecuteBitsTheUmaskAllows) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  struct UmaskScope {
    mode_t previous = umask(027);
    ~UmaskScope() { umask(previous); }
  } scope;
  pack(options_for({"--input", input.path(), "--main", "main.dll", "--output", work.path("app.exe"),
                    "--templates", template_folder(), "--level", "1"}));
  pack(options_for({"--input", input.path(), "--main", "main.dll", "--block-output", work.path("app.block"),
                    "--level", "1"}));
  struct stat executable, block;
  ASSERT_EQ(stat(work.path("app.exe").c_str(), &executable), 0);
  ASSERT_EQ(stat(work.path("app.block").c_str(), &block), 0);
  EXPECT_EQ(executable.st_mode & 07777, 0750u);
  EXPECT_EQ(block.st_mode & 07777, 0640u);
}

}  // namespace
