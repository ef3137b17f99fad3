// The stream reader on hand-made frames whose streams end on, or just past, a boundary of
// its 128 KiB output buffer: requests of any shape get the stream in order, and asking
// beyond its end fails cleanly, never before the last byte that the frame holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>

#include "contract/block_layout.h"
#include "payload/stream_reader.h"
#include "payload_fixtures.h"
#include "probe.h"

namespace {

constexpr uint64_t kBuffer = kStreamOutputCapacity;
constexpr char kDecodeFailure[] = "Error, couldn't decode attached data.\r\n";

// Frames from the hand-made fixtures: 2 x 128 KiB; 2 x 128 KiB + 100 bytes in three zstd
// blocks; and the first two of those three blocks alone, with nothing after them.
struct Frame {
  const char* block;
  const char* stream;  // the whole stream, or more of it than the frame holds
};
const Frame kBufferBoundary{"buffer_boundary.block", "buffer_boundary.stream"};
const Frame kPastBoundary{"past_boundary.block", "past_boundary.stream"};
const Frame kTwoOfThreeBlocks{"two_of_three_blocks.block", "past_boundary.stream"};

// The reader's input is the whole block, or the block without its trailer, so that the
// frame ends where the input does.
enum class Input { whole_block, trailer_cut };

void open_reader(const std::vector<unsigned char>& block, Input input) {
  start_unpacking(block, L"C:\\unused",
                  input == Input::whole_block ? block.size() : block.size() - kBlockTrailerSize);
}

std::vector<unsigned char> stream_prefix(const Frame& frame, uint64_t size) {
  std::vector<unsigned char> stream = read_fixture(frame.stream);
  if (stream.size() < size) throw std::runtime_error("stream fixture too short");
  stream.resize(size);
  return stream;
}

TEST(StreamReader, RequestsOfAnyShapeGetTheStreamInOrder) {
  struct Case {
    Frame frame;
    Input input;
    std::vector<uint64_t> requests;  // in order
  };
  const uint64_t past = 2 * kBuffer + 100;
  const Case cases[] = {
      // 32,768 with 100 waiting: the rest of the buffer, then a refill.
      {kPastBoundary, Input::whole_block, {kBuffer - 100, 32768, past - (kBuffer - 100) - 32768}},
      // One request across every refill.
      {kPastBoundary, Input::whole_block, {past}},
      {kPastBoundary, Input::trailer_cut, {kBuffer, kBuffer, 100}},
      // Requests of 0 between others take nothing.
      {kPastBoundary, Input::whole_block, {0, 1, 0, kBuffer, 0, 2, 8, past - kBuffer - 11, 0}},
      // The stream ends exactly where the second buffer and the input end.
      {kBufferBoundary, Input::trailer_cut, {2 * kBuffer}},
      {kBufferBoundary, Input::trailer_cut, {kBuffer + 1, kBuffer - 1}},
      {kBufferBoundary, Input::whole_block, {2 * kBuffer}},
      // The input is used up while the decoder still holds the second 128 KiB.
      {kTwoOfThreeBlocks, Input::whole_block, {2 * kBuffer}},
      {kTwoOfThreeBlocks, Input::whole_block, {kBuffer, kBuffer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frame.block) + (c.input == Input::whole_block ? "" : " without trailer") +
                 ", " + std::to_string(c.requests.size()) + " requests");
    std::vector<unsigned char> block = read_fixture(c.frame.block);
    std::vector<unsigned char> expected =
        stream_prefix(c.frame, std::accumulate(c.requests.begin(), c.requests.end(), uint64_t{0}));
    open_reader(block, c.input);
    std::vector<unsigned char> got(expected.size());
    size_t offset = 0;
    for (uint64_t request : c.requests) {
      read_exactly(got.data() + offset, request);
      offset += request;
    }
    close_stream_reader();
    EXPECT_TRUE(got == expected);
  }
}

TEST(StreamReader, RequestForNothingMakesNoDecoderCall) {
  // Not a frame: any decoder call on it would end the process.
  const std::vector<unsigned char> block = {'K', 'A', 'Y', 1, 2, 3, 4, 5, 6, 7, 8};
  start_unpacking(block, L"C:\\unused");
  unsigned char untouched = 0xA5;
  read_exactly(&untouched, 0);
  EXPECT_EQ(untouched, 0xA5);
  close_stream_reader();
}

// Arguments: block, stream, "trailer_cut" or not, how many bytes to read and compare
// with the stream, and how many to ask for after them. Reports the first part on
// standard output before it asks for the second.
KORVEL_PROBE(read_past_end) {
  const std::string block_name = narrow(arguments.at(0));
  const std::string stream_name = narrow(arguments.at(1));
  std::vector<unsigned char> block = read_fixture(block_name);
  std::vector<unsigned char> expected =
      stream_prefix(Frame{block_name.c_str(), stream_name.c_str()}, std::stoull(arguments.at(3)));
  open_reader(block, arguments.at(2) == L"trailer_cut" ? Input::trailer_cut : Input::whole_block);
  std::vector<unsigned char> got(expected.size());
  read_exactly(got.data(), got.size());
  if (got != expected) return 3;
  printf("delivered %zu\n", got.size());
  std::vector<unsigned char> more(std::stoull(arguments.at(4)));
  read_exactly(more.data(), more.size());
  return 0;
}

TEST(StreamReader, ReadingPastTheEndFailsAfterEveryByteOfTheFrame) {
  struct Case {
    Frame frame;
    Input input;
    uint64_t delivered;
    uint64_t requested_after;
  };
  const Case cases[] = {
      // The last decoder call filled the buffer as the input ended: one more call, which
      // finds nothing, then the failure.
      {kBufferBoundary, Input::trailer_cut, 2 * kBuffer, 1},
      // The decoder meets the trailer's zero bytes where a next frame would begin.
      {kBufferBoundary, Input::whole_block, 2 * kBuffer, 1},
      {kPastBoundary, Input::trailer_cut, 2 * kBuffer + 100, 1},
      {kPastBoundary, Input::whole_block, 2 * kBuffer + 100, 1},
      // One request for more than is left.
      {kPastBoundary, Input::trailer_cut, 2 * kBuffer, 101},
      {kPastBoundary, Input::whole_block, 0, 2 * kBuffer + 101},
      // A frame cut between blocks: what the decoder holds still comes out first.
      {kTwoOfThreeBlocks, Input::whole_block, 2 * kBuffer, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.frame.block) + (c.input == Input::whole_block ? "" : " without trailer") +
                 ", " + std::to_string(c.delivered) + " then " + std::to_string(c.requested_after));
    ProcessResult result =
        run_probe("read_past_end", {widen(c.frame.block), widen(c.frame.stream),
                                    c.input == Input::trailer_cut ? L"trailer_cut" : L"whole_block",
                                    std::to_wstring(c.delivered), std::to_wstring(c.requested_after)});
    EXPECT_EQ(result.exit_code, 2u);
    EXPECT_EQ(result.out, "delivered " + std::to_string(c.delivered) + "\r\n" + kDecodeFailure);
    EXPECT_EQ(result.err, "");
  }
}

}  // namespace
