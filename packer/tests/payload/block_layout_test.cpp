// The attached data block byte by byte, decoded with the host's libzstd as the launcher would.
#include <zstd.h>

#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "payload/block_writer.h"
#include "payload/frame_compressor.h"
#include "test_folder.h"
#include "tool/pack.h"

namespace {

constexpr uint64_t kMiB = 1 << 20;

std::string u64_le(uint64_t value) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

// One entry record as the launcher reads it, written out independently of the packer's code.
std::string entry_record(const std::u16string& name, const std::string& content) {
  std::string record;
  for (char16_t unit : name + u'\0') {
    record += static_cast<char>(unit & 0xFF);
    record += static_cast<char>(unit >> 8);
  }
  return record + u64_le(content.size()) + content;
}

const std::string kEndMarker("\0\0", 2);

// Decodes the frame at block[3..] with a default decoder context, the launcher's settings,
// and checks that the frame ends exactly where the trailer begins.
std::string decode_frame(const std::string& block) {
  const char* frame = block.data() + 3;
  const size_t frame_size = ZSTD_findFrameCompressedSize(frame, block.size() - 3);
  EXPECT_FALSE(ZSTD_isError(frame_size)) << ZSTD_getErrorName(frame_size);
  EXPECT_EQ(frame_size, block.size() - 17);

  ZSTD_DCtx* context = ZSTD_createDCtx();
  std::string stream;
  std::string buffer(ZSTD_DStreamOutSize(), '\0');
  ZSTD_inBuffer input{frame, frame_size, 0};
  size_t result = 1;
  while (result != 0) {
    ZSTD_outBuffer output{buffer.data(), buffer.size(), 0};
    result = ZSTD_decompressStream(context, &output, &input);
    if (ZSTD_isError(result)) {
      ADD_FAILURE() << ZSTD_getErrorName(result);
      break;
    }
    stream.append(buffer.data(), output.pos);
  }
  ZSTD_freeDCtx(context);
  return stream;
}

std::string pack_block(const std::string& input, const std::vector<std::string>& extra = {}) {
  TestFolder output;
  std::vector<std::string> arguments = {
      "--input", input, "--main", "main.dll", "--block-output", output.path("block.bin")};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  pack(options_for(arguments));
  return read_file(output.path("block.bin"));
}

void expect_trailer(const std::string& block) {
  ASSERT_GE(block.size(), 17u);
  EXPECT_EQ(block.substr(block.size() - 14, 6), std::string(6, '\0'));
  EXPECT_EQ(block.substr(block.size() - 8), u64_le(block.size() - 8));
}

TEST(WindowLog, CoversTheStreamUpToTheCap) {
  const struct {
    uint64_t stream_size;
    unsigned cap;
    unsigned window_log;
  } cases[] = {
      {0, 25, 10},         {2, 25, 10},         {1024, 25, 10},          {1025, 25, 11},
      {3'000'000, 25, 22}, {32 * kMiB, 25, 25}, {32 * kMiB + 1, 25, 25}, {1ull << 40, 25, 25},
      {3'000'000, 27, 22}, {64 * kMiB, 27, 26}, {64 * kMiB + 1, 27, 27}, {1ull << 40, 27, 27},
      {3'000'000, 10, 10}, {3'000'000, 20, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window_log_for_stream(c.stream_size, c.cap), c.window_log) << c.stream_size << " cap " << c.cap;
  }
  EXPECT_EQ(window_descriptor(27), 0x88);
  EXPECT_EQ(window_descriptor(25), 0x78);
  EXPECT_EQ(window_descriptor(10), 0x00);
}

TEST(BlockLayout, SmallFolder) {
  TestFolder input;
  const std::string library = "MZ" + std::string(2500, 'x');
  input.write("main.dll", library);
  input.write("sub/deeper/a.txt", "hello");
  input.write("empty.bin", "");
  input.write("B.txt", "capital");
  input.write("z.txt", "last");

  const std::string block = pack_block(input.path());
  ASSERT_GE(block.size(), 17u);
  EXPECT_EQ(block.substr(0, 3), "KAY");
  EXPECT_EQ(block.substr(3, 4), "\x28\xB5\x2F\xFD");
  EXPECT_EQ(block[7], '\x04') << "frame header descriptor: content checksum, nothing else";
  // About 2.6 KB of payload stream: window 2^12.
  EXPECT_EQ(static_cast<unsigned char>(block[8]), (12 - 10) << 3) << "window descriptor";
  expect_trailer(block);

  // Main library first, the rest sorted by entry name (UTF-16 units: 'B' < 'e' < 's' < 'z').
  EXPECT_EQ(decode_frame(block), entry_record(u"main.dll", library) + entry_record(u"B.txt", "capital") +
                                     entry_record(u"empty.bin", "") +
                                     entry_record(u"sub\\deeper\\a.txt", "hello") +
                                     entry_record(u"z.txt", "last") + kEndMarker);
}

TEST(BlockLayout, LinksToFilesArePackedAsTheirContent) {
  TestFolder input;
  input.write("main.dll", "MZ");
  const std::string target = input.write("real/data.bin", "shared");
  ASSERT_EQ(symlink(target.c_str(), input.path("alias.bin").c_str()), 0);
  EXPECT_EQ(decode_frame(pack_block(input.path())),
            entry_record(u"main.dll", "MZ") + entry_record(u"alias.bin", "shared") +
                entry_record(u"real\\data.bin", "shared") + kEndMarker);
}

// Above 32 MiB the frame declares 2^25 unless --window-log allows more; the launcher decodes
// either, and the stream comes out whole.
TEST(BlockLayout, LargeStreamDeclaresTheCappedWindow) {
  TestFolder input;
  const std::string big(64 * kMiB + 1, '\0');
  input.write("main.dll", big);
  const struct {
    std::vector<std::string> extra;
    unsigned char window_descriptor;
  } cases[] = {{{"--level", "1"}, 0x78},
               {{"--level", "1", "--window-log", "27"}, 0x88},
               {{"--level", "1", "--window-log", "26"}, 0x80}};
  for (const auto& c : cases) {
    const std::string block = pack_block(input.path(), c.extra);
    ASSERT_GE(block.size(), 17u);
    EXPECT_EQ(block[7], '\x04');
    EXPECT_EQ(static_cast<unsigned char>(block[8]), c.window_descriptor);
    expect_trailer(block);
    const std::string stream = decode_frame(block);
    EXPECT_TRUE(stream == entry_record(u"main.dll", big) + kEndMarker)
        << "stream of " << stream.size() << " bytes";
  }
}

// Data that compresses, but not to nothing, so that it fills several zstd jobs with real work.
std::string varied_text(size_t size) {
  std::string text;
  uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += "word" + std::to_string((state >> 16) % 5000) + ' ';
  }
  text.resize(size);
  return text;
}

TEST(BlockLayout, SameFolderGivesSameBytes) {
  const std::string large = varied_text(3 * kCompressionJobSize);
  TestFolder first, second;
  for (const char* name : {"main.dll", "a/one.txt", "b/two.txt", "c.bin"})
    first.write(name, std::string(name) + large.substr(0, 1000));
  // The same files, created in the opposite order, so that the folder lists them differently.
  for (const char* name : {"c.bin", "b/two.txt", "a/one.txt", "main.dll"})
    second.write(name, std::string(name) + large.substr(0, 1000));
  first.write("large.txt", large);
  second.write("large.txt", large);

  const std::string once = pack_block(first.path(), {"--level", "3", "--threads", "4"});
  EXPECT_EQ(pack_block(first.path(), {"--level", "3", "--threads", "4"}), once);
  EXPECT_EQ(pack_block(second.path(), {"--level", "3", "--threads", "4"}), once);
  // zstd's multithreaded output does not depend on the worker count.
  EXPECT_EQ(pack_block(first.path(), {"--level", "3", "--threads", "1"}), once);
  EXPECT_EQ(pack_block(first.path(), {"--level", "3", "--threads", "7"}), once);
}

}  // namespace

namespace {

TEST(BlockLayout, BlockBeyondItsLimitStopsAsSoonAsTheOutputShowsIt) {
  TestFolder input, output;
  input.write("main.dll", incompressible_bytes(24 * kMiB));
  const std::vector<SourceFile> files = collect_source_tree(input.path(), "main.dll", {}).files;
  OutputFile file(output.path("block.bin"));
  try {
    write_attached_block(files, CompressionSettings{1, 1, kMinWindowLog, {}}, file, kMiB);
    ADD_FAILURE() << "a block above its limit was written";
  } catch (const PackFailure& failure) {
    EXPECT_EQ(failure.message,
              "the attached data grows beyond 1048576 bytes, the most that keeps the executable below 2 GiB");
  }
  // One compression job past the limit at most, not the whole input.
  EXPECT_LT(file.bytes_written(), kMiB + kCompressionJobSize + kMiB);
}

}  // namespace
