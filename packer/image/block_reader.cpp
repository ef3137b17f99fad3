// Finding, checking and decoding the block of a packed executable.
#include "image/block_reader.h"

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/messages.h"
#include "base/text.h"
#include "contract/block_layout.h"
#include "payload/entry_names.h"
#include "pe/pe_headers.h"

namespace {

struct ContextFree {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// The payload stream's fields, taken apart as the bytes arrive in pieces of any size. It holds at
// most one name of the launcher's limit and eight bytes of a field; a size only counts down the
// content handed on, so neither a name that never ends nor a huge size makes it allocate.
class EntryParser {
 public:
  EntryParser(const std::string& path, const EntrySink& sink) : path_(path), sink_(sink) {}

  void feed(const unsigned char* bytes, size_t count) {
    while (count > 0) {
      if (state_ == State::finished) fail_damaged_block(path_, "data follows the end marker");
      if (state_ == State::content) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, remaining_));
        sink_.content(bytes, piece);
        bytes += piece, count -= piece, remaining_ -= piece;
        if (remaining_ == 0) finish_entry();
        continue;
      }
      pending_.push_back(*bytes++), --count;
      if (state_ == State::name && pending_.size() == 2) {
        const char16_t unit = static_cast<char16_t>(pending_[0] | pending_[1] << 8);
        pending_.clear();
        if (unit != 0) {
          if (name_.size() == kMaxEntryNameUnits) {
            fail_damaged_block(path_, "an entry name runs past the " + std::to_string(kMaxEntryNameUnits) +
                                          " UTF-16 units that the launcher holds");
          }
          name_ += unit;
        } else if (name_.empty()) {
          state_ = State::finished;  // the end marker
        } else {
          state_ = State::size;
        }
      } else if (state_ == State::size && pending_.size() == 8) {
        remaining_ = 0;
        for (int i = 7; i >= 0; --i) remaining_ = remaining_ << 8 | pending_[static_cast<size_t>(i)];
        pending_.clear();
        sink_.begin(name_, remaining_);
        state_ = State::content;
        if (remaining_ == 0) finish_entry();
      }
    }
  }

  bool finished() const { return state_ == State::finished; }

 private:
  enum class State { name, size, content, finished };

  void finish_entry() {
    sink_.end();
    name_.clear();
    state_ = State::name;
  }

  const std::string& path_;
  const EntrySink& sink_;
  State state_ = State::name;
  std::vector<unsigned char> pending_;
  std::u16string name_;
  uint64_t remaining_ = 0;
};

}  // namespace

PackedBlock open_packed_block(const std::string& path) {
  PackedBlock block;
  block.path = path;
  int error = 0;
  if (!block.file.open_for_reading(path, &error)) fail_packed_unreadable(path, error);
  block.headers = read_pe_headers_from(block.file).or_else([&](const std::string& detail) {
    fail_not_packed(path, detail);
  });
  const PeHeaders& headers = block.headers;
  const SectionHeader& last = headers.sections.back();
  if (section_name(last) != kLauncherSectionName) {
    fail_not_packed(path, std::string("its last section is ") + printable(section_name(last)) + ", not " +
                              kLauncherSectionName);
  }
  if (last.VirtualSize < kHeaderPageSize || last.SizeOfRawData < kHeaderPageSize) {
    fail_not_packed(path,
                    std::string("its ") + kLauncherSectionName + " section is too small for the header page");
  }
  std::vector<unsigned char> page(kHeaderPageSize);
  if (!block.file.read_at(last.PointerToRawData, page.data(), page.size(), &error)) {
    fail_packed_unreadable(path, error);
  }
  block.page = decode_header_page(page.data()).or_else([&](const std::string& problem) {
    fail_not_packed(path, problem);
  });

  const uint64_t length = block.page.block_length;
  const uint64_t room = std::min<uint64_t>(last.VirtualSize, last.SizeOfRawData) - kHeaderPageSize;
  if (length > room) {
    fail_damaged_block(path, "its length " + std::to_string(length) + " exceeds the " + std::to_string(room) +
                                 " bytes of its section");
  }
  block.block_offset = uint64_t{last.PointerToRawData} + kHeaderPageSize;
  unsigned char header[kBlockHeaderSize] = {};
  if (length >= kBlockHeaderSize && !block.file.read_at(block.block_offset, header, sizeof header, &error)) {
    fail_packed_unreadable(path, error);
  }
  if (length < kBlockHeaderSize || std::memcmp(header, kBlockMagic, sizeof header) != 0) {
    fail_not_packed(path,
                    "its attached data does not begin with \"KAY\" (a template has no attached data yet)");
  }
  if (length < kBlockHeaderSize + kBlockTrailerSize) {
    fail_damaged_block(path,
                       "it is " + std::to_string(length) + " bytes long, too short for a frame and trailer");
  }
  // The main command's record, behind the block and inside the section as well.
  const uint64_t record_room = std::min<uint64_t>(last.VirtualSize, last.SizeOfRawData);
  const uint64_t record_size = block.page.record_size;
  if (record_size != 0) {
    if (block.page.record_offset > record_room || record_size > record_room - block.page.record_offset) {
      fail_damaged_block(path, "its main command's record of " + std::to_string(record_size) +
                                   " bytes runs past its section");
    }
    std::vector<unsigned char> record(static_cast<size_t>(record_size));
    if (!block.file.read_at(uint64_t{last.PointerToRawData} + block.page.record_offset, record.data(),
                            record.size(), &error)) {
      fail_packed_unreadable(path, error);
    }
    block.page.main_command =
        decode_main_record(record.data(), record.size(), block.page).or_else([&](const std::string& problem) {
          fail_damaged_block(path, problem);
        });
  }
  return block;
}

FrameFacts decode_packed_block(PackedBlock& block, const EntrySink& sink) {
  const std::string& path = block.path;
  const uint64_t length = block.page.block_length;
  const uint64_t input_end = block.block_offset + length;
  uint64_t next_read = block.block_offset + kBlockHeaderSize;
  int error = 0;

  std::vector<unsigned char> input(ZSTD_DStreamInSize());
  std::vector<unsigned char> output(ZSTD_DStreamOutSize());
  ZSTD_inBuffer in{input.data(), 0, 0};
  const auto refill = [&] {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(input.size(), input_end - next_read));
    if (count > 0 && !block.file.read_at(next_read, input.data(), count, &error))
      fail_packed_unreadable(path, error);
    next_read += count;
    in = ZSTD_inBuffer{input.data(), count, 0};
  };
  refill();

  FrameFacts facts;
  ZSTD_frameHeader header;
  if (ZSTD_getFrameHeader(&header, input.data(), in.size) != 0 || header.frameType != ZSTD_frame) {
    fail_damaged_block(path, "it does not begin with a zstd frame header");
  }
  facts.window_size = header.windowSize;
  facts.has_checksum = header.checksumFlag != 0;

  const std::unique_ptr<ZSTD_DCtx, ContextFree> context(ZSTD_createDCtx());
  if (!context) fail_damaged_block(path, "out of memory");
  EntryParser parser(path, sink);
  const uint64_t frame_start = block.block_offset + kBlockHeaderSize;
  bool output_was_full = false;  // the decoder may hold more output without needing input
  while (true) {
    if (in.pos == in.size && !output_was_full) {
      if (next_read == input_end) fail_damaged_block(path, "the frame does not end within the block");
      refill();
    }
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    const size_t result = ZSTD_decompressStream(context.get(), &out, &in);
    if (ZSTD_isError(result)) fail_damaged_block(path, std::string("zstd: ") + ZSTD_getErrorName(result));
    parser.feed(output.data(), out.pos);
    if (result == 0) break;  // the frame is complete and its checksum, if any, matched
    output_was_full = out.pos == out.size;
  }
  if (!parser.finished()) fail_damaged_block(path, "the payload stream ends without its end marker");

  const uint64_t frame_end = next_read - (in.size - in.pos);
  facts.frame_size = frame_end - frame_start;
  if (input_end - frame_end != kBlockTrailerSize) {
    fail_damaged_block(path, std::to_string(input_end - frame_end) + " bytes follow the frame, not the " +
                                 std::to_string(kBlockTrailerSize) + " of the trailer");
  }
  unsigned char trailer[kBlockTrailerSize];
  if (!block.file.read_at(frame_end, trailer, sizeof trailer, &error)) fail_packed_unreadable(path, error);
  uint64_t stored_length = 0;
  for (size_t i = kBlockLengthFieldSize; i > 0; --i) {
    stored_length = stored_length << 8 | trailer[kBlockPaddingSize + i - 1];
  }
  bool zeros = true;
  for (size_t i = 0; i < kBlockPaddingSize; ++i) zeros = zeros && trailer[i] == 0;
  if (!zeros || stored_length != length - kBlockLengthFieldSize) {
    fail_damaged_block(path, "its trailer is not six zero bytes and the block length minus 8");
  }
  return facts;
}
