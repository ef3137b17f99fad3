// Oracle programs and icon files for the image tests.
#include "test_images.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "base/text.h"
#include "image/launcher_section.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// A UTF-16 text as the .short list of an assembler field.
std::string short_list(const std::u16string& text) {
  std::string list = "    .short ";
  for (char16_t unit : text) list += std::to_string(unsigned{unit}) + ", ";
  return list + "0\n";
}

std::string u32_be(uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
  return bytes;
}

std::string u16_le(uint32_t value) { return {static_cast<char>(value), static_cast<char>(value >> 8)}; }
std::string u32_le(uint32_t value) { return u16_le(value) + u16_le(value >> 16); }

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// The payload id of the block at `block_path`, as zstd's tool and sha256sum, independent of
// the packer's code, give it: the frame decoded, the stream hashed, the first 16 bytes as a
// .byte list.
std::string payload_id_bytes(const std::string& block_path, const TestFolder& work) {
  const std::string block = read_file(block_path);
  const std::string frame = work.write("oracle_frame.zst", block.substr(3, block.size() - 3 - 14));
  const ProgramRun decoded = run_program("zstd", {"-d", "-q", "-c", frame});
  EXPECT_EQ(decoded.exit_code, 0);
  const ProgramRun summed = run_program("sha256sum", {work.write("oracle_stream", decoded.output)});
  EXPECT_EQ(summed.exit_code, 0) << summed.output;
  std::string list = "    .byte ";
  for (size_t i = 0; i < 32; i += 2) list += (i ? ", 0x" : "0x") + summed.output.substr(i, 2);
  return list + "\n";
}

}  // namespace

std::string png_chunk(const std::string& type, const std::string& data) {
  return u32_be(static_cast<uint32_t>(data.size())) + type + data + u32_be(crc32(type + data));
}

std::string template_folder() { return KORVEL_TEST_TEMPLATE_DIR; }

bool have_link_oracle() {
  return !template_folder().empty() && !std::string(KORVEL_TEST_MINGW_CXX).empty() &&
         !std::string(KORVEL_TEST_WINDRES).empty();
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const ProgramLimits& limits) {
  TestFolder capture;
  const std::string output_path = capture.path("output");
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
#ifdef KORVEL_TEST_SANITIZED
  // AddressSanitizer reserves terabytes of address space for its shadow memory, so a sanitized
  // program is held to the limit by the sanitizer's own check of its resident memory instead.
  const std::string memory_limit = "hard_rss_limit_mb=" + std::to_string(limits.address_space >> 20);
#endif
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    if (limits.address_space > 0) {
#ifdef KORVEL_TEST_SANITIZED
      setenv("ASAN_OPTIONS", memory_limit.c_str(), 1);
#else
      const rlimit memory{limits.address_space, limits.address_space};
      setrlimit(RLIMIT_AS, &memory);
#endif
    }
    if (limits.seconds > 0) alarm(limits.seconds);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(output_path)};
}

std::string link_oracle(const OracleExecutable& input, const TestFolder& work) {
  // The launcher's section as the placeholder defines it, with the real block and texts.
  const std::string assembly =
      "#include \"contract/section_layout.h\"\n"
      "    .section .korvel,\"dr\"\n"
      "    .p2align KORVEL_SECTION_ALIGNMENT_LOG2\n"
      "start:\n"
      "    .ascii \"KORVEL\"\n"
      "    .byte 0, 1\n"
      "    .org start + KORVEL_LENGTH_OFFSET\n"
      "    .globl korvel_attached_data_length\n"
      "korvel_attached_data_length:\n"
      "    .quad end - korvel_attached_data\n"
      "    .org start + KORVEL_DIRECTORY_SPEC_OFFSET\n"
      "    .globl korvel_directory_spec\n"
      "korvel_directory_spec:\n" +
      short_list(input.directory_spec) +
      "    .org start + KORVEL_VERSION_OFFSET\n"
      "    .globl korvel_version\n"
      "korvel_version:\n" +
      short_list(input.version) +
      "    .org start + KORVEL_FILE_VERSION_OFFSET\n"
      "    .globl korvel_file_version\n"
      "korvel_file_version:\n" +
      short_list(input.file_version) +
      "    .org start + KORVEL_PRODUCT_VERSION_OFFSET\n"
      "    .globl korvel_product_version\n"
      "korvel_product_version:\n" +
      short_list(input.product_version) +
      "    .org start + KORVEL_MAIN_KIND_OFFSET\n"
      "    .globl korvel_main_kind\n"
      "korvel_main_kind:\n"
      "    .long " +
      std::to_string(input.main_kind) +
      "\n"
      "    .org start + KORVEL_FAILURE_EXIT_CODE_OFFSET\n"
      "    .globl korvel_failure_exit_code\n"
      "korvel_failure_exit_code:\n"
      "    .long " +
      std::to_string(input.failure_exit_code) +
      "\n"
      "    .org start + KORVEL_MAIN_COMMAND_OFFSET\n"
      "    .globl korvel_main_command\n"
      "korvel_main_command:\n"
      "    .fill KORVEL_MAIN_COMMAND_SIZE, 1, 0\n"
      "    .org start + KORVEL_WINDOW_FLAGS_OFFSET\n"
      "    .globl korvel_window_flags\n"
      "korvel_window_flags:\n"
      "    .long " +
      std::to_string(input.window_flags) +
      "\n"
      "    .org start + KORVEL_SPLASH_TIMEOUT_OFFSET\n"
      "    .globl korvel_splash_timeout\n"
      "korvel_splash_timeout:\n"
      "    .long " +
      std::to_string(input.splash_timeout) +
      "\n"
      "    .org start + KORVEL_SPLASH_DELAY_OFFSET\n"
      "    .globl korvel_splash_delay\n"
      "korvel_splash_delay:\n"
      "    .long " +
      std::to_string(input.splash_delay) +
      "\n"
      "    .org start + KORVEL_CACHE_FLAGS_OFFSET\n"
      "    .globl korvel_cache_flags\n"
      "korvel_cache_flags:\n"
      "    .long " +
      std::to_string(input.cache_flags) +
      "\n"
      "    .org start + KORVEL_PAYLOAD_ID_OFFSET\n"
      "    .globl korvel_payload_id\n"
      "korvel_payload_id:\n" +
      payload_id_bytes(input.block_path, work) +
      "    .org start + KORVEL_BLOCK_OFFSET\n"
      "    .globl korvel_attached_data\n"
      "korvel_attached_data:\n"
      "    .incbin \"" +
      input.block_path +
      "\"\n"
      "end:\n";
  const std::string section_source = work.write("oracle_section.S", assembly);
  const std::string section_object = work.path("oracle_section.o");
  const std::string rc_source = work.write("oracle.rc", input.rc_text);
  const std::string rc_object = work.path("oracle_rc.o");
  const std::string executable = work.path("oracle.exe");

  const ProgramRun assembled = run_program(
      KORVEL_TEST_MINGW_CXX, {"-I", KORVEL_TEST_CONTRACT_ROOT, "-c", section_source, "-o", section_object});
  EXPECT_EQ(assembled.exit_code, 0) << assembled.output;
  const ProgramRun compiled =
      run_program(KORVEL_TEST_WINDRES, {"-O", "coff", "-I", work.path(), "-i", rc_source, "-o", rc_object});
  EXPECT_EQ(compiled.exit_code, 0) << compiled.output;
  std::vector<std::string> link = split(KORVEL_TEST_LINK_OPTIONS, '|');
  link.push_back(input.console ? "-mconsole" : "-mwindows");
  for (const std::string& argument : {std::string("-o"), executable, section_object, rc_object}) {
    link.push_back(argument);
  }
  for (const std::string& library : split(KORVEL_TEST_LINK_LIBRARIES, '|')) link.push_back(library);
  const ProgramRun linked = run_program(KORVEL_TEST_MINGW_CXX, link);
  EXPECT_EQ(linked.exit_code, 0) << linked.output;
  return assembled.exit_code == 0 && compiled.exit_code == 0 && linked.exit_code == 0 ? executable : "";
}

std::string rc_string(const std::string& text) {
  std::string literal = "\"";
  for (char c : text) {
    if (c == '"') {
      literal += "\"\"";
    } else if (c == '\\') {
      literal += "\\\\";
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

std::string bitmap_icon_image(unsigned size, uint32_t argb) {
  // BITMAPINFOHEADER: biSize, biWidth, biHeight (colour and mask), biPlanes, biBitCount,
  // biCompression, biSizeImage, resolution, colours; then the pixels and the 1-bit mask.
  std::string image = u32_le(40) + u32_le(size) + u32_le(2 * size) + u16_le(1) + u16_le(32) + u32_le(0) +
                      u32_le(0) + u32_le(0) + u32_le(0) + u32_le(0) + u32_le(0);
  for (unsigned i = 0; i < size * size; ++i) image += u32_le(argb);
  const unsigned mask_row = (size + 31) / 32 * 4;
  image += std::string(mask_row * size, '\0');
  return image;
}

std::string png_icon_image(unsigned size, uint32_t argb) {
  std::string raw;
  for (unsigned y = 0; y < size; ++y) {
    raw += '\0';  // filter: none
    for (unsigned x = 0; x < size; ++x) {
      raw += static_cast<char>(argb >> 16), raw += static_cast<char>(argb >> 8),
          raw += static_cast<char>(argb);
      raw += static_cast<char>(argb >> 24);
    }
  }
  // zlib stream of stored deflate blocks, then its Adler-32.
  std::string zlib = "\x78\x01";
  for (size_t at = 0; at < raw.size(); at += 65535) {
    const size_t count = std::min<size_t>(65535, raw.size() - at);
    zlib += static_cast<char>(at + count == raw.size() ? 1 : 0);
    zlib += u16_le(static_cast<uint32_t>(count)) + u16_le(static_cast<uint32_t>(~count & 0xFFFF));
    zlib += raw.substr(at, count);
  }
  uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  zlib += u32_be(b << 16 | a);
  // IHDR: width, height, 8 bits per channel, colour type 6 (RGBA), deflate, no filter set, no interlace.
  const std::string header = u32_be(size) + u32_be(size) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n") + png_chunk("IHDR", header) + png_chunk("IDAT", zlib) +
         png_chunk("IEND", "");
}

std::string ico_file(const std::vector<IconImageSpec>& images) {
  std::string file = u16_le(0) + u16_le(1) + u16_le(static_cast<uint32_t>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const IconImageSpec& image : images) {
    const char side = static_cast<char>(image.size >= 256 ? 0 : image.size);
    file += std::string{side, side, '\0', '\0'} + u16_le(1) + u16_le(32) +
            u32_le(static_cast<uint32_t>(image.bytes.size())) + u32_le(offset);
    offset += static_cast<uint32_t>(image.bytes.size());
  }
  for (const IconImageSpec& image : images) file += image.bytes;
  return file;
}
