// Blocks damaged by hand, unpacked in parent mode: each damage ends the process with its
// one message and exit code 2, after unpacking what came before it.
#include <gtest/gtest.h>

#include <string>

#include "contract/block_layout.h"
#include "frame_layout.h"
#include "payload/entry_loop.h"
#include "payload_fixtures.h"
#include "probe.h"

namespace {

constexpr char kDecodeFailure[] = "Error, couldn't decode attached data.\r\n";
constexpr char kHeaderFailure[] = "Error, couldn't find attached data header.\r\n";
// The packer's frame header: magic number, descriptor 0x04 (content checksum, no content
// size, not single segment), then the window descriptor. 0x90 declares a window of 2^28
// bytes, above the decoder's limit of 2^27 + 1.
constexpr size_t kWindowDescriptorOffset = kBlockHeaderSize + 5;
constexpr unsigned char kPackerFrameDescriptor = 0x04;
constexpr unsigned char kWindowLog28 = 0x90;
constexpr int kUnexpectedFrameHeader = 99;

// Offset in the block of the middle byte of the frame's first stored (uncompressed) zstd
// block, 0 if it has none: changing it alters the decoded content without making the frame
// undecodable.
size_t stored_content_offset(const std::vector<unsigned char>& block) {
  const FrameLayout frame = read_frame_layout(std::string(block.begin(), block.end()), kBlockHeaderSize);
  for (const FrameBlock& part : frame.blocks) {
    if (part.type == 0 && part.size > 0) return part.header + 3 + part.size / 2;
  }
  return 0;
}

// Arguments: block fixture, damage, target directory.
KORVEL_PROBE(unpack_damaged_block) {
  std::vector<unsigned char> block = read_fixture(narrow(arguments.at(0)));
  const std::wstring& damage = arguments.at(1);
  size_t length = block.size();
  if (damage == L"header_0" || damage == L"header_1" || damage == L"header_2") {
    block[damage.back() - L'0'] ^= 0x20;  // K -> k: same letter, other byte
  } else if (damage == L"header_only_two_bytes") {
    length = 2;
  } else if (damage == L"frame_cut_in_half") {
    length = kBlockHeaderSize + (block.size() - kBlockHeaderSize - kBlockTrailerSize) / 2;
  } else if (damage == L"window_log_28") {
    if (block[kWindowDescriptorOffset - 1] != kPackerFrameDescriptor) return kUnexpectedFrameHeader;
    block[kWindowDescriptorOffset] = kWindowLog28;
  } else if (damage == L"stored_content_byte") {
    const size_t offset = stored_content_offset(block);
    if (offset == 0) return kUnexpectedFrameHeader;
    block[offset] ^= 0x01;
  } else if (damage == L"trailer_removed") {
    length -= kBlockTrailerSize;
  } else if (damage != L"none") {
    return 98;
  }
  start_unpacking(block, arguments.at(2), length);
  run_entry_loop(/*stop_at_main_library=*/false);
  return 0;
}

enum class MainLibrary { written, absent, either };

struct BlockFixture {
  const char* name;
  size_t main_library_size;
};
const BlockFixture kSmall{"small.block", 5000};
const BlockFixture kNoEndMarker{"no_end_marker.block", 3000};
const BlockFixture kStoredWithChecksum{"stored_with_checksum.block", 5000};

struct DamageCase {
  BlockFixture block;
  const char* damage;
  const char* out;
  unsigned exit_code;
  MainLibrary main_library;
};

TEST(DamagedBlock, EndsWithItsMessageAfterUnpackingWhatCameBefore) {
  const DamageCase cases[] = {
      {kSmall, "none", "", 0, MainLibrary::written},
      // The header is checked byte by byte before anything is decoded or created.
      {kSmall, "header_0", kHeaderFailure, 2, MainLibrary::absent},
      {kSmall, "header_1", kHeaderFailure, 2, MainLibrary::absent},
      {kSmall, "header_2", kHeaderFailure, 2, MainLibrary::absent},
      {kSmall, "header_only_two_bytes", kHeaderFailure, 2, MainLibrary::absent},
      // The decoder refuses the window on its first call, before any name is read.
      {kSmall, "window_log_28", kDecodeFailure, 2, MainLibrary::absent},
      {kSmall, "frame_cut_in_half", kDecodeFailure, 2, MainLibrary::either},
      // Content that still decodes, but differently: the checksum at the frame's end tells.
      {kStoredWithChecksum, "none", "", 0, MainLibrary::written},
      {kStoredWithChecksum, "stored_content_byte", kDecodeFailure, 2, MainLibrary::written},
      // Without an end marker the reader asks for more: with the trailer behind the frame
      // the decoder rejects its zero bytes; without it the input simply runs out.
      {kNoEndMarker, "none", kDecodeFailure, 2, MainLibrary::written},
      {kNoEndMarker, "trailer_removed", kDecodeFailure, 2, MainLibrary::written},
      // With the end marker, nothing after the frame is read.
      {kSmall, "trailer_removed", "", 0, MainLibrary::written},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(std::string(c.block.name) + " " + c.damage);
    ScratchFolder folder;
    const std::wstring target = folder.path() + L"\\damaged";
    ProcessResult result = run_probe("unpack_damaged_block", {widen(c.block.name), widen(c.damage), target});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    const bool written = path_exists(target + L"\\main.dll");
    if (c.main_library == MainLibrary::written) {
      EXPECT_TRUE(written);
      if (written) {
        EXPECT_EQ(read_file(target + L"\\main.dll").size(), c.block.main_library_size);
      }
    }
    if (c.main_library == MainLibrary::absent) {
      EXPECT_FALSE(path_exists(target));
    }
  }
}

}  // namespace
