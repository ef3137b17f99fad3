// Failures that need a full disk, a lost rename or a file changing under the packer, made by replacing one
// entry of the host's system-call table for one pack. Each ends the pack with its exact line and leaves
// nothing behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>
#include <zstd_errors.h>

#include "replaced_calls.h"
#include "system/host_system.h"
#include "test_dlls.h"
#include "test_folder.h"
#include "test_images.h"
#include "tool/inspect.h"
#include "tool/pack.h"

namespace {

bool ends_with(const char* text, const char* end) {
  const size_t length = std::strlen(text), end_length = std::strlen(end);
  return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}
ssize_t write_disk_full(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}
int rename_across_devices(const char*, const char*) {
  errno = EXDEV;
  return -1;
}
// The file grows: once its bytes are read, one more arrives.
ssize_t read_grown(int fd, void* buffer, size_t count) {
  const ssize_t got = ::read(fd, buffer, count);
  return got == 0 ? 1 : got;
}
// The file shrinks: it ends at once.
ssize_t read_shrunk(int, void*, size_t) { return 0; }
int open_icon_denied(const char* path, int flags, mode_t mode) {
  if (ends_with(path, ".ico")) {
    errno = EACCES;
    return -1;
  }
  return ::open(path, flags, mode);
}
DIR* opendir_data_denied(const char* path) {
  if (ends_with(path, "/data")) {
    errno = EACCES;
    return nullptr;
  }
  return ::opendir(path);
}
int mkdir_denied(const char*, mode_t) {
  errno = EACCES;
  return -1;
}
// zstd's results for an error: the code, negated.
size_t zstd_error(ZSTD_ErrorCode code) { return static_cast<size_t>(-static_cast<std::ptrdiff_t>(code)); }
ZSTD_CCtx* create_context_out_of_memory() { return nullptr; }
size_t set_parameter_without_threads(ZSTD_CCtx* context, ZSTD_cParameter parameter, int value) {
  if (parameter == ZSTD_c_nbWorkers) return zstd_error(ZSTD_error_parameter_unsupported);
  return ZSTD_CCtx_setParameter(context, parameter, value);
}
size_t compress_stream_out_of_memory(ZSTD_CCtx*, ZSTD_outBuffer*, ZSTD_inBuffer*, ZSTD_EndDirective) {
  return zstd_error(ZSTD_error_memory_allocation);
}

// "korvel-pack: " before each line of the failure's message, as the tool prints it.
std::string printed(const PackFailure& failure) {
  std::string lines, rest = failure.message;
  for (size_t end; (end = rest.find('\n')) != std::string::npos; rest.erase(0, end + 1))
    lines += "korvel-pack: " + rest.substr(0, end) + "\n";
  return lines + "korvel-pack: " + rest + "\n";
}

std::string temporary(const std::string& path) {
  return path + ".tmp-" + std::to_string(current_process_id());
}

TEST(InjectedFailures, EachEndsThePackWithItsLineAndLeavesNothing) {
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  input.write("data/readme.txt", "text");
  const std::string icon = work.write("app.ico", ico_file({{16, bitmap_icon_image(16, 0xFF0000FF)}}));
  const std::string block = work.path("app.block");
  const std::string executable = work.path("app.exe");
  const std::vector<std::string> block_pack = {"--input",  input.path(),     "--main",
                                               "main.dll", "--block-output", block};
  const struct {
    const char* what;
    void (*inject)(HostCalls&);
    std::vector<std::string> arguments;
    std::string lines;
  } cases[] = {
      {"couldn't write", [](HostCalls& calls) { calls.write = write_disk_full; }, block_pack,
       "korvel-pack: couldn't write '" + temporary(block) + "': No space left on device\n"},
      {"couldn't rename", [](HostCalls& calls) { calls.rename = rename_across_devices; }, block_pack,
       "korvel-pack: couldn't rename '" + temporary(block) + "' to '" + block +
           "': Invalid cross-device link\n"},
      {"a file that grew while packed", [](HostCalls& calls) { calls.read = read_grown; }, block_pack,
       "korvel-pack: 'main.dll' changed size while it was being packed\n"},
      {"a file that shrank while packed", [](HostCalls& calls) { calls.read = read_shrunk; }, block_pack,
       "korvel-pack: 'main.dll' changed size while it was being packed\n"},
      {"couldn't read a folder", [](HostCalls& calls) { calls.opendir = opendir_data_denied; }, block_pack,
       "korvel-pack: couldn't read folder '" + input.path("data") + "': Permission denied\n"},
      {"couldn't read the icon",
       [](HostCalls& calls) { calls.open = open_icon_denied; },
       {"--input", input.path(), "--main", "main.dll", "--output", executable, "--icon", icon, "--templates",
        work.path("no templates")},
       "korvel-pack: couldn't read the icon '" + icon + "': Permission denied\n"},
  };
  for (const auto& c : cases) {
    const PackOptions options = options_for(c.arguments);
    PackFailure failure{0, ""};
    {
      const ReplacedHostCalls injected(c.inject);
      failure = pack_failure(options);
    }
    EXPECT_EQ(failure.exit_code, kExitBadInput) << c.what;
    EXPECT_EQ(printed(failure), c.lines) << c.what;
    EXPECT_EQ(work.list(), std::vector<std::string>{"app.ico"}) << c.what;
  }
}

// zstd failing to start or in a compression step, after the block's first bytes were written.
TEST(InjectedFailures, CompressionFailuresEndThePackWithTheirLine) {
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  const PackOptions options =
      options_for({"--input", input.path(), "--main", "main.dll", "--block-output", work.path("app.block")});
  const struct {
    const char* what;
    void (*inject)(ZstdCalls&);
    const char* lines;
  } cases[] = {
      {"no memory for a context",
       [](ZstdCalls& calls) { calls.create_context = create_context_out_of_memory; },
       "korvel-pack: compression failed: out of memory\n"},
      {"zstd without threads", [](ZstdCalls& calls) { calls.set_parameter = set_parameter_without_threads; },
       "korvel-pack: the zstd library has no multithreading support, which korvel-pack needs for "
       "reproducible "
       "output\n"},
      {"a step that fails", [](ZstdCalls& calls) { calls.compress_stream = compress_stream_out_of_memory; },
       "korvel-pack: compression failed: Allocation error : not enough memory\n"},
  };
  for (const auto& c : cases) {
    PackFailure failure{0, ""};
    {
      const ReplacedZstdCalls injected(c.inject);
      failure = pack_failure(options);
    }
    EXPECT_EQ(failure.exit_code, kExitBadInput) << c.what;
    EXPECT_EQ(printed(failure), c.lines) << c.what;
    EXPECT_EQ(work.list(), std::vector<std::string>{}) << c.what;
  }
}

// --extract stages the files in a new folder beside the one asked for; when that cannot be made,
// nothing is written.
TEST(InjectedFailures, ExtractFolderThatCannotBeMadeIsNamed) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  TestFolder input, work;
  input.write("main.dll", main_library_image());
  const std::string executable = work.path("app.exe");
  pack(options_for({"--input", input.path(), "--main", "main.dll", "--output", executable, "--templates",
                    template_folder(), "--level", "1"}));
  const std::string folder = work.path("out");
  PackFailure failure{0, ""};
  {
    const ReplacedHostCalls injected([](HostCalls& calls) { calls.mkdir = mkdir_denied; });
    try {
      extract_packed_executable(executable, folder);
      ADD_FAILURE() << "extracted";
    } catch (const PackFailure& raised) {
      failure = raised;
    }
  }
  EXPECT_EQ(failure.exit_code, kExitBadInput);
  EXPECT_EQ(printed(failure), "korvel-pack: couldn't create the output folder '" + temporary(folder) +
                                  "': Permission denied\n");
  EXPECT_EQ(work.list(), std::vector<std::string>{"app.exe"});
}

}  // namespace
