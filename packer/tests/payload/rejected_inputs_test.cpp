// Input folders the packer refuses: the exact message, and no trace in the output folder.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <functional>

#include <gtest/gtest.h>

#include "case_name.h"
#include "test_folder.h"

namespace {

struct RejectedInput {
  const char* title;
  std::function<void(const TestFolder& input)> make;
  std::string main_library;
  // The expected message; "{input}" stands for the input folder's path.
  std::string message;
  std::string input_below = "";  // pack this path below the folder instead of the folder itself
};

std::string with_input(std::string message, const std::string& input) {
  const size_t at = message.find("{input}");
  if (at != std::string::npos) message.replace(at, 7, input);
  return message;
}

void main_and(const TestFolder& input, const std::string& relative, const std::string& content = "x") {
  input.write("main.dll", "MZ");
  input.write(relative, content);
}

// 1024 units, each component within the host's 255-byte limit.
const std::string kLongName = std::string(200, 'd') + "/" + std::string(200, 'd') + "/" +
                              std::string(200, 'd') + "/" + std::string(200, 'd') + "/" +
                              std::string(220, 'f');

const RejectedInput kRejectedInputs[] = {
    {"missing input folder", [](const TestFolder&) {}, "main.dll",
     "input folder '{input}/nowhere' does not exist", "nowhere"},
    {"input is a file", [](const TestFolder& in) { in.write("file", "x"); }, "main.dll",
     "input '{input}/file' is not a folder", "file"},
    {"missing main library", [](const TestFolder& in) { in.write("other.dll", "x"); }, "main.dll",
     "main library 'main.dll' not found in the input folder"},
    {"main library in a subfolder", [](const TestFolder& in) { in.write("bin/main.dll", "x"); },
     "bin/main.dll", "main library 'bin/main.dll' must lie directly in the input folder"},
    {"main library is a folder", [](const TestFolder& in) { in.write("main.dll/x", "x"); }, "main.dll",
     "main library 'main.dll' is not a regular file"},
    {"main library is a fifo", [](const TestFolder& in) { mkfifo(in.path("main.dll").c_str(), 0600); },
     "main.dll", "main library 'main.dll' is not a regular file"},
    {"fifo",
     [](const TestFolder& in) {
       main_and(in, "keep.txt");
       mkfifo(in.path("pipe").c_str(), 0600);
     },
     "main.dll", "'pipe' is not a regular file, a folder or a link to a regular file"},
    {"socket",
     [](const TestFolder& in) {
       main_and(in, "keep.txt");
       const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       snprintf(address.sun_path, sizeof address.sun_path, "%s", in.path("sock").c_str());
       bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
       close(fd);
     },
     "main.dll", "'sock' is not a regular file, a folder or a link to a regular file"},
    {"link to a folder",
     [](const TestFolder& in) {
       main_and(in, "real/x.txt");
       symlink(in.path("real").c_str(), in.path("loop").c_str());
     },
     "main.dll", "'loop' is a link to a folder; links to folders are not followed"},
    {"dangling link",
     [](const TestFolder& in) {
       main_and(in, "keep.txt");
       symlink("/nonexistent/x", in.path("gone").c_str());
     },
     "main.dll", "'gone' is a link to nothing"},
    {"unreadable file",
     // /proc/self/mem lists as an empty regular file but fails every read at offset 0; unlike a
     // chmod 000 file it stays unreadable when the tests run as root.
     [](const TestFolder& in) {
       main_and(in, "keep.txt");
       symlink("/proc/self/mem", in.path("mem.bin").c_str());
     },
     "main.dll", "couldn't read 'mem.bin': Input/output error"},
    {"name not UTF-8", [](const TestFolder& in) { main_and(in, "lib/bad\xFF.dll"); }, "main.dll",
     "name 'lib/bad\\xFF.dll' is not valid UTF-8"},
    {"colon", [](const TestFolder& in) { main_and(in, "data/a:b.txt"); }, "main.dll",
     "name 'data/a:b.txt' contains ':', which Windows does not allow in names"},
    {"reserved device name", [](const TestFolder& in) { main_and(in, "plugins/Aux.dll"); }, "main.dll",
     "name 'plugins/Aux.dll' uses the reserved Windows device name 'AUX'"},
    {"trailing dot", [](const TestFolder& in) { main_and(in, "notes."); }, "main.dll",
     "name 'notes.' has a component ending in a space or a dot, which Windows drops"},
    {"main library name", [](const TestFolder& in) { in.write("nul.dll", "MZ"); }, "nul.dll",
     "name 'nul.dll' uses the reserved Windows device name 'NUL'"},
    {"run marker name", [](const TestFolder& in) { main_and(in, ".Korvel-Run"); }, "main.dll",
     "name '.Korvel-Run' is taken by the launcher's run marker ('.korvel-run' in any letter case), which it "
     "keeps "
     "at the top of the folder it unpacks to"},
    {"name too long", [](const TestFolder& in) { main_and(in, kLongName); }, "main.dll",
     "name '" + kLongName + "' is 1024 UTF-16 units long; the launcher takes at most 1023"},
    {"names differing in case",
     [](const TestFolder& in) {
       main_and(in, "Readme.txt");
       in.write("README.txt", "y");
     },
     "main.dll",
     "names 'README.txt' and 'Readme.txt' differ only in letter case, so they are one file on Windows"},
    {"main library and another file differing in case",
     [](const TestFolder& in) { main_and(in, "MAIN.DLL"); }, "main.dll",
     "names 'main.dll' and 'MAIN.DLL' differ only in letter case, so they are one file on Windows"},
    {"file and folder differing in case",
     [](const TestFolder& in) {
       main_and(in, "Data");
       in.write("data/x.bin", "y");
     },
     "main.dll",
     "name 'Data' and the folder 'data' differ only in letter case, so they are one path on Windows"},
};

// gtest shows the title instead of the struct's bytes.
void PrintTo(const RejectedInput& c, std::ostream* out) { *out << c.title; }

class Rejected : public testing::TestWithParam<RejectedInput> {};

TEST_P(Rejected, WithItsMessageAndNoOutput) {
  const RejectedInput& c = GetParam();
  TestFolder input, output;
  c.make(input);
  const std::string input_path = c.input_below.empty() ? input.path() : input.path(c.input_below);
  const auto pack_into = [&](const std::string& block_output) {
    return pack_failure(options_for(
        {"--input", input_path, "--main", c.main_library, "--block-output", block_output, "--level", "1"}));
  };

  const PackFailure fresh = pack_into(output.path("app.block"));
  EXPECT_EQ(fresh.exit_code, kExitBadInput);
  EXPECT_EQ(fresh.message, with_input(c.message, input.path()));
  EXPECT_EQ(output.list(), std::vector<std::string>{});

  output.write("app.block", "previous");
  EXPECT_EQ(pack_into(output.path("app.block")).message, fresh.message);
  EXPECT_EQ(output.list(), std::vector<std::string>{"app.block"});
  EXPECT_EQ(read_file(output.path("app.block")), "previous");
}

INSTANTIATE_TEST_SUITE_P(Inputs, Rejected, testing::ValuesIn(kRejectedInputs), case_name<RejectedInput>);

}  // namespace
