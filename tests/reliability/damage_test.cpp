// The damage campaign in short: thirty seeded cases (every region with every kind of
// damage), asserting the classes that must stay empty. The full campaign is
// scripts/reliability-campaign.sh.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "damage_campaign.h"
#include "e2e_support.h"
#include "frame_layout.h"
#include "reliability_paths.h"

namespace {

// Tests the damage campaign from its parts up to whole runs. The first three tests call the region
// search, the damage planner and the message recognition directly and start no launcher. The last
// three each run their own campaign of thirty cases through short_campaign and judge different
// classes of its result, so one weakness of a launcher fails one test and not all. They check
// setup_error first, because a campaign that did not run has no cases and would pass the checks
// for empty classes.
constexpr uint64_t kFirstSeed = 1;
// Seeds 1 to 20 meet each of the twenty pairs of region and kind once; 21 to 30 repeat ten of them
// with other offsets.
constexpr size_t kCases = 30;

CampaignResult short_campaign() {
  ScratchFolder scratch;
  CampaignSettings settings;
  settings.executable = campaign_executable();
  settings.block_file = campaign_block();
  settings.work_folder = scratch.path() + L"\\work";
  settings.first_seed = kFirstSeed;
  settings.cases = kCases;
  // hardware_concurrency may return 0 when the number is unknown; the maximum keeps two workers
  // even then.
  settings.jobs = std::max(2u, std::thread::hardware_concurrency());
  CampaignResult result = run_damage_campaign(settings);
  // Printed before any assertion, so the table is in the log when a test fails.
  print_damage_table(result, stdout);
  return result;
}

// The comparison adds 1 for a match and 0 otherwise.
size_t count(const CampaignResult& result, Outcome outcome) {
  size_t n = 0;
  for (const CaseResult& c : result.cases) n += c.outcome == outcome;
  return n;
}

// Takes a plain function pointer, so the lambdas passed in must not capture anything. The text is
// empty when no case is selected, which lets a test compare it with "" and show the seeds on
// failure.
std::string seeds_of(const CampaignResult& result, bool (*selected)(const CaseResult&)) {
  std::string seeds;
  for (const CaseResult& c : result.cases) {
    if (selected(c)) seeds += " " + std::to_string(c.seed);
  }
  return seeds;
}

TEST(DamagedBlocks, RegionsComeFromTheFramesBlockHeaders) {
  const std::string block = read_file(campaign_block());
  const BlockRegions regions = find_block_regions(block);
  // Stops here if the layout is not valid, since the ranges below would mean nothing.
  ASSERT_TRUE(regions.valid);
  EXPECT_GE(regions.block_count, 3u) << "the fixture should fill several 128 KiB blocks";
  const FrameLayout frame = read_frame_layout(block, 3);
  // The regions tile the block from "KAY" to the trailer's end where they meet.
  const ByteRange& header = regions.ranges[static_cast<int>(Region::header)];
  // Only the header and the first block, and the last block and the trailer, must meet. Other
  // blocks may lie between the first, the middle and the last, so the middle one is not compared.
  const ByteRange& first = regions.ranges[static_cast<int>(Region::first_block)];
  const ByteRange& last = regions.ranges[static_cast<int>(Region::last_block)];
  const ByteRange& trailer = regions.ranges[static_cast<int>(Region::trailer)];
  EXPECT_EQ(header.offset, 0u);
  EXPECT_EQ(first.offset, header.offset + header.length);
  EXPECT_EQ(last.offset + last.length, trailer.offset);
  EXPECT_EQ(trailer.offset + trailer.length, block.size());
  EXPECT_EQ(trailer.length, 14u);
  // The trailer starts with six zero bytes, so a zero run that falls inside them changes nothing
  // and has to be drawn again.
  EXPECT_EQ(block.compare(trailer.offset, 6, std::string(6, '\0')), 0);
  EXPECT_EQ(last.offset, frame.blocks.back().header);
}

TEST(DamagedBlocks, SeedFixesRegionKindAndBytes) {
  const std::string block = read_file(campaign_block());
  const BlockRegions regions = find_block_regions(block);
  // The seeds give flipped bits in the header (0), an overwritten run in the middle block (7 and
  // 1234567) and swapped runs in the trailer (19).
  for (uint64_t seed : {0ull, 7ull, 19ull, 1234567ull}) {
    SCOPED_TRACE(seed);
    const DamagePlan once = plan_damage(block, regions, seed);
    const DamagePlan again = plan_damage(block, regions, seed);
    EXPECT_EQ(once.damaged_block, again.damaged_block);
    EXPECT_EQ(static_cast<int>(once.region), static_cast<int>(seed % kRegionCount));
    EXPECT_EQ(static_cast<int>(once.kind), static_cast<int>(seed / kRegionCount % kDamageKindCount));
    // Depends on the repeated draws in plan_damage, since a single draw may change nothing.
    EXPECT_TRUE(once.changes_anything);
    // Nothing outside the region changes, and the length stays.
    ASSERT_EQ(once.damaged_block.size(), block.size());
    const ByteRange range = regions.ranges[static_cast<int>(once.region)];
    // Compares everything before the region, then everything behind it, with the undamaged block.
    EXPECT_EQ(once.damaged_block.compare(0, range.offset, block, 0, range.offset), 0);
    EXPECT_EQ(once.damaged_block.compare(range.offset + range.length, std::string::npos, block,
                                         range.offset + range.length, std::string::npos),
              0);
  }
}

TEST(DamagedBlocks, OnlyTheLaunchersExactFailureLinesCountAsFailureMessages) {
  // Used as text only, so the folder need not exist.
  const std::wstring temp = L"Z:\\campaign\\7\\temp";
  const std::string decode = "Error, couldn't decode attached data.";
  const std::string unpack = "Error, couldn't unpack file to target path.";
  struct Case {
    const char* name;
    std::string out, err, expected;
  };
  const Case cases[] = {
      {"decode", decode + "\r\n", "", decode},
      {"unsafe name", "Error, attached data names an unsafe path.\r\n", "",
       "Error, attached data names an unsafe path."},
      {"header", "Error, couldn't find attached data header.\r\n", "",
       "Error, couldn't find attached data header."},
      {"line end not the runtime's", decode + "\n", "", ""},
      {"a second line", decode + "\r\nmore\r\n", "", ""},
      {"on the other stream", "", decode + "\r\n", ""},
      {"on both streams", decode + "\r\n", decode + "\r\n", ""},
      {"entry path in Temp", "",
       "Error, failed to open '" + narrow(temp) + "\\onefile_1\\a*b' for writing.\r\n",
       "Error, failed to open '...' for writing."},
      {"entry path elsewhere", "", "Error, failed to open 'C:\\x' for writing.\r\n", ""},
      {"disk full", "", system_error_line(unpack.c_str(), ERROR_DISK_FULL), unpack},
      {"system text not the system's", "", unpack + " ([Error 112] Something else.)\r\n", ""},
      {"nothing", "", "", ""},
  };
  for (const Case& c : cases) {
    ProcessResult result;
    // Set as a real failure would have it, though failure_message_of looks at the two output texts
    // only; the exit code is judged in classify.
    result.exit_code = 2;
    result.out = c.out;
    result.err = c.err;
    EXPECT_EQ(failure_message_of(result, temp), c.expected) << c.name;
  }
}

// Passes on every launcher that recovers from nothing but fails cleanly: no crash, no hang,
// no code or output but the launcher's own, nothing written beside the run's Temp.
TEST(DamagedBlocks, ShortCampaignHasNoCrashHangOrUnknownOutcome) {
  const CampaignResult result = short_campaign();
  ASSERT_EQ(result.setup_error, "");
  // Every seed must have its result, or the counts of zero below would say little.
  ASSERT_EQ(result.cases.size(), kCases);
  EXPECT_EQ(count(result, Outcome::access_violation), 0u);
  EXPECT_EQ(count(result, Outcome::timeout), 0u);
  // The seeds are added to the failure text so that the cases can be replayed.
  EXPECT_EQ(count(result, Outcome::other_code), 0u)
      << seeds_of(result, [](const CaseResult& c) { return c.outcome == Outcome::other_code; });
  EXPECT_EQ(seeds_of(result, [](const CaseResult& c) { return !c.outside.empty(); }), "");
  // front() is evaluated only when the check fails, and then the list has a first element.
  EXPECT_TRUE(result.listing_changes.empty()) << result.listing_changes.front();
}

// Needs the frame's content checksum, verified before the child starts.
TEST(DamagedBlocks, ShortCampaignHasNoSilentCorruption) {
  const CampaignResult result = short_campaign();
  ASSERT_EQ(result.setup_error, "");
  // An exit code of 3 is what puts a case in this class.
  EXPECT_EQ(seeds_of(result, [](const CaseResult& c) { return c.outcome == Outcome::silent_corruption; }),
            "");
}

// Needs a parent that removes its target directory when it fails after it began filling it.
TEST(DamagedBlocks, ShortCampaignLeavesNothingInTemp) {
  const CampaignResult result = short_campaign();
  ASSERT_EQ(result.setup_error, "");
  // Looks at every case whatever its outcome, so a run that ended with a proper failure message
  // fails here too if its Temp folder is not empty.
  EXPECT_EQ(seeds_of(result, [](const CaseResult& c) { return !c.left_in_temp.empty(); }), "");
}

}  // namespace
