// The damage campaign: regions from the frame's block headers, seeded damage, parallel runs
// with a private Temp folder each, classification against the launcher's failure messages.
#include "damage_campaign.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "abnormal_termination.h"
#include "campaign_run.h"
#include "e2e_support.h"
#include "frame_layout.h"
#include "tree_listing.h"

namespace {

// Puts seeded damage into copies of an executable's attached block, runs every copy and sorts the
// runs into outcome classes. run_damage_campaign finds the block's regions and its single place in
// the executable, then starts workers that call run_case for one seed after another. A case goes
// from plan_damage through the process run to failure_message_of and classify, and its result
// lands in the slot of its index. The workers share only two atomic counters and data that none of
// them changes. The finished result is then read by the table, the case list and the check for
// violations.
constexpr uint32_t kAllFilesMatch = 0;
constexpr uint32_t kFilesAltered = 3;
constexpr uint32_t kFailureExit = 2;
constexpr uint32_t kAccessViolation = 0xC0000005u;
// The region's size is a second limit: in the 14-byte trailer a run is 1 to 14 bytes long.
constexpr size_t kLongestRun = 64;
// Two separate runs have to fit, so half the region's size is a second limit: 7 bytes in the
// 14-byte trailer.
constexpr size_t kLongestSwap = 32;
// Bounds the redrawing in plan_damage, which could otherwise go on forever in a region where no
// draw changes a byte.
constexpr int kDrawsForAChange = 64;

// The failure messages that standard output carries alone (puts adds the line end).
const char* const kOutputMessages[] = {
    "Error, couldn't decode attached data.",      "Error, couldn't find attached data header.",
    "Error, attached data names an unsafe path.", "Error, couldn't allocate memory.",
    "Error, failed to register signal handler.",  "Error, DLL entry point not found.",
};
// The failure messages on standard error that carry a system error code and its text.
const char* const kSystemErrorMessages[] = {
    "Error, couldn't unpack file to target path.",
    "Error, load DLL.",
    "Error, couldn't launch child",
};
// An array and not a pointer, as is the end below: failure_message_of takes the length of the end
// from sizeof, which counts the closing NUL too.
constexpr char kOpenForWritingStart[] = "Error, failed to open '";
constexpr char kOpenForWritingEnd[] = "' for writing.\r\n";

// splitmix64: small, fast and fully determined by its seed.
class Generator {
 public:
  explicit Generator(uint64_t seed) : state_(seed) {}
  // Each call moves the state on by a fixed step and mixes a copy of it, so the sequence depends
  // on the seed and the number of calls alone. The unsigned arithmetic is meant to wrap.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to bound - 1. A bound of 0 gives 0 without drawing, so the sequence does not move on.
  size_t below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(next() % bound); }

 private:
  uint64_t state_;
};

// The 3 bytes of the block's own header belong to the range, so damage can hit them as well as the
// contents: a header at 100 with size 50 gives bytes 100 to 152.
ByteRange block_range(const FrameBlock& block) { return ByteRange{block.header, 3 + block.size}; }

// The end is inclusive, so the range must hold at least one byte: offset 10 with length 14 reads
// "10-23".
std::string range_text(const ByteRange& range) {
  return std::to_string(range.offset) + "-" + std::to_string(range.offset + range.length - 1);
}

// One draw of the kind's damage inside `range`; fills in what it did.
void damage_once(std::string& bytes, const ByteRange& range, DamageKind kind, Generator& generator,
                 std::string* what) {
  const size_t size = range.length;
  switch (kind) {
    case DamageKind::flip_bits: {
      const size_t count = 1 + generator.below(8);
      // The set drops a bit drawn twice, which would otherwise be flipped back, and sorts the
      // offsets for the description.
      std::set<std::pair<size_t, int>> bits;
      // The second condition ends the loop in a tiny range: one byte has only 8 different bits to
      // offer.
      while (bits.size() < count && bits.size() < size * 8) {
        bits.insert({range.offset + generator.below(size), static_cast<int>(generator.below(8))});
      }
      *what = "flipped " + std::to_string(bits.size()) + " bit(s) at";
      for (const auto& [offset, bit] : bits) {
        // Bit 0 is the lowest. Since the drawn bits are all different, this kind of damage changes
        // the block at the first draw.
        bytes[offset] = static_cast<char>(bytes[offset] ^ (1 << bit));
        *what += " " + std::to_string(offset) + "." + std::to_string(bit);
      }
      return;
    }
    case DamageKind::overwrite_run:
    case DamageKind::zero_run: {
      // The length is chosen first because it decides how many starts are left: size - length + 1
      // of them. With size 14 and length 10 the start is 0 to 4 bytes into the range, and the run
      // never passes its end.
      const size_t length = 1 + generator.below(std::min(size, kLongestRun));
      const size_t start = range.offset + generator.below(size - length + 1);
      for (size_t i = 0; i < length; ++i) {
        // Only an overwrite draws from the generator here, once per byte. A drawn value can equal
        // the old byte, so even an overwrite may change nothing.
        bytes[start + i] = kind == DamageKind::zero_run ? '\0' : static_cast<char>(generator.next() & 0xFF);
      }
      *what = std::string(kind == DamageKind::zero_run ? "zeroed " : "overwrote ") + std::to_string(length) +
              " byte(s) at " + std::to_string(start);
      return;
    }
    case DamageKind::swap_runs: {
      const size_t length = 1 + generator.below(std::max<size_t>(1, std::min(size / 2, kLongestSwap)));
      // Leaves room for both runs: with size 14 and length 3, the first starts 0 to 8 bytes into
      // the range.
      const size_t first = range.offset + generator.below(size - 2 * length + 1);
      // The second run starts at the first one's end or later and still ends inside the range.
      // With offset 0, size 14, length 3 and first 2, it starts at 5 to 11, and 11 + 3 is the
      // range's end.
      const size_t second =
          first + length + generator.below(range.offset + size - length - (first + length) + 1);
      // The runs do not overlap, so each arrives whole at the other's place. Equal runs leave the
      // block as it was.
      for (size_t i = 0; i < length; ++i) std::swap(bytes[first + i], bytes[second + i]);
      *what = "swapped " + std::to_string(length) + " byte(s) at " + std::to_string(first) + " and " +
              std::to_string(second);
      return;
    }
  }
}

// The timeout is tested first, so the exit code of such a run does not count. Exit 2 is a failure
// message only when failure_message_of recognized the output; with an empty message it falls under
// other codes.
Outcome classify(const ProcessResult& result, const std::string& message) {
  if (result.timed_out) return Outcome::timeout;
  switch (result.exit_code) {
    case kAllFilesMatch:
      return Outcome::exit_zero;
    case kFilesAltered:
      return Outcome::silent_corruption;
    case kFailureExit:
      return message.empty() ? Outcome::other_code : Outcome::failure_message;
    case kFastFailStatus:
      return Outcome::abnormal_termination;
    case kAccessViolation:
      return Outcome::access_violation;
    default:
      return Outcome::other_code;
  }
}

// Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::wstring file_name_of(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// Runs one damaged copy in work\SEED\ and removes the folder again (unless asked to keep it).
CaseResult run_case(const CampaignSettings& settings, const std::string& executable, size_t block_offset,
                    const std::string& block, const BlockRegions& regions, uint64_t seed) {
  DamagePlan plan = plan_damage(block, regions, seed);
  CaseResult result;
  result.seed = seed;
  result.region = plan.region;
  result.kind = plan.kind;
  result.damage = plan.description;
  result.changes_anything = plan.changes_anything;

  // Seeds differ within a campaign, so cases running at the same time never share a folder.
  const std::wstring folder = settings.work_folder + L"\\" + std::to_wstring(seed);
  const std::wstring exe_name = file_name_of(settings.executable);
  const std::wstring exe = folder + L"\\" + exe_name;
  const std::wstring temp = folder + L"\\temp";
  // Whatever an earlier run with this seed left here would be counted as this case's leftovers.
  remove_tree(folder);
  create_folders(temp);
  std::string damaged = executable;
  // Damage keeps the block's length, so everything behind the block stays at its offset in the
  // executable.
  damaged.replace(block_offset, plan.damaged_block.size(), plan.damaged_block);
  if (!write_file(exe, damaged)) {
    result.process.err = "campaign: cannot write " + narrow(exe);
    // Matches none of the codes that classify knows, so a copy that could not be written is
    // reported under other codes and not lost.
    result.process.exit_code = 0xFFFFFFFF;
  } else {
    result.process = run_in_campaign(exe, {exe}, temp, settings.timeout_ms);
  }
  result.exit_code = result.process.exit_code;
  // Recognized whatever the exit code is, so a message can also be set for a case of another
  // outcome.
  result.message = failure_message_of(result.process, temp);
  result.outcome = classify(result.process, result.message);
  // Both listings must be taken before the case folder is removed below.
  result.left_in_temp = folder_entries(temp);
  for (const std::wstring& name : folder_entries(folder)) {
    if (name != exe_name && name != L"temp") result.outside.push_back(name);
  }
  if (!settings.keep_case_folders) {
    // A process that outlived the run can hold a file for a moment.
    for (int attempt = 0; attempt < 50 && path_exists(folder); ++attempt) {
      // Tries for about five seconds at most, 50 times with 100 ms between. A folder that still
      // stays shows up as a change in the work folder's listing.
      remove_tree(folder);
      if (path_exists(folder)) Sleep(100);
    }
  }
  return result;
}

std::string joined(const std::vector<std::wstring>& names) {
  std::string text;
  for (const std::wstring& name : names) text += (text.empty() ? "" : ",") + narrow(name);
  return text;
}

}  // namespace

// The enum value is the index, so the names must stay in the order of Region. The same holds for
// the two functions below and their enums.
const char* region_name(Region region) {
  static const char* const names[] = {"header", "first block", "middle block", "last block", "trailer"};
  return names[static_cast<int>(region)];
}

const char* damage_kind_name(DamageKind kind) {
  static const char* const names[] = {"flip bits", "overwrite run", "zero run", "swap runs"};
  return names[static_cast<int>(kind)];
}

const char* outcome_name(Outcome outcome) {
  static const char* const names[] = {"exit 0 (nothing read changed)",
                                      "exit 3 (silent corruption)",
                                      "failure message, exit 2",
                                      "abnormal termination 0xC0000409",
                                      "access violation 0xC0000005",
                                      "other code",
                                      "timeout"};
  return names[static_cast<int>(outcome)];
}

// Returns with valid false when the block does not start with "KAY", has no readable frame or has
// no blocks. The ranges may be filled in although valid is false, so callers must look at valid
// first.
BlockRegions find_block_regions(const std::string& block) {
  BlockRegions regions;
  // The frame starts behind the 3 bytes of "KAY", but its offsets count from the start of the
  // block.
  const FrameLayout frame = read_frame_layout(block, 3);
  if (block.compare(0, 3, "KAY") != 0 || !frame.valid || frame.blocks.empty()) return regions;
  regions.block_count = frame.blocks.size();
  regions.has_checksum = frame.checksum != 0;
  regions.ranges[static_cast<int>(Region::header)] = ByteRange{0, frame.blocks_start};
  regions.ranges[static_cast<int>(Region::first_block)] = block_range(frame.blocks.front());
  // Three blocks give index 1, five give index 2. With two blocks the middle one would also be the
  // last, hence the minimum of three in run_damage_campaign.
  regions.ranges[static_cast<int>(Region::middle_block)] = block_range(frame.blocks[frame.blocks.size() / 2]);
  const FrameBlock& last = frame.blocks.back();
  // Runs to the end of the frame and not just of the block, which takes in the content checksum
  // where there is one.
  regions.ranges[static_cast<int>(Region::last_block)] = ByteRange{last.header, frame.end - last.header};
  regions.ranges[static_cast<int>(Region::trailer)] = ByteRange{frame.end, block.size() - frame.end};
  // Whatever follows the frame is taken as the trailer, and only a length of exactly 14 bytes
  // makes the layout valid.
  regions.valid = regions.ranges[static_cast<int>(Region::trailer)].length == 14;
  return regions;
}

DamagePlan plan_damage(const std::string& block, const BlockRegions& regions, uint64_t seed) {
  DamagePlan plan;
  plan.seed = seed;
  // Seed 7 gives region 2 (middle block) and kind 1 (overwrite run); seed 19 gives region 4
  // (trailer) and kind 3 (swap runs). The pattern repeats after 20 seeds.
  plan.region = static_cast<Region>(seed % kRegionCount);
  plan.kind = static_cast<DamageKind>(seed / kRegionCount % kDamageKindCount);
  const ByteRange range = regions.ranges[static_cast<int>(plan.region)];
  Generator generator(seed);
  std::string what;
  // Zeroing bytes that are zero already, or swapping equal runs, changes nothing: draw
  // again, so that nearly every case damages something.
  for (int draw = 0; draw < kDrawsForAChange && !plan.changes_anything; ++draw) {
    // Each draw starts from the undamaged block, while the generator runs on, so the next draw
    // differs and can still be made again from the seed.
    plan.damaged_block = block;
    damage_once(plan.damaged_block, range, plan.kind, generator, &what);
    plan.changes_anything = plan.damaged_block != block;
  }
  // Describes the last draw only. If all draws changed nothing, the plan carries the block
  // unchanged and says so.
  plan.description = std::string(region_name(plan.region)) + " (bytes " + range_text(range) +
                     " of the block): " + what + (plan.changes_anything ? "" : " (changes nothing)");
  return plan;
}

// The text must match as a whole and on its own stream. Any extra line, another line end or output
// on both streams gives "".
std::string failure_message_of(const ProcessResult& result, const std::wstring& temp) {
  if (result.err.empty()) {
    for (const char* message : kOutputMessages) {
      if (result.out == std::string(message) + "\r\n") return message;
    }
    return "";
  }
  if (!result.out.empty()) return "";
  const std::string entry_path_start = kOpenForWritingStart + narrow(temp) + "\\";
  const std::string& err = result.err;
  // The length test keeps the start and the end from overlapping, so at least two characters of
  // path lie between them, and it keeps the subtraction below from wrapping.
  if (err.size() > entry_path_start.size() + sizeof kOpenForWritingEnd &&
      err.rfind(entry_path_start, 0) == 0 &&
      err.compare(err.size() - (sizeof kOpenForWritingEnd - 1), std::string::npos, kOpenForWritingEnd) == 0) {
    // The path is left out so that runs failing on different entries count as one message in the
    // table.
    return "Error, failed to open '...' for writing.";
  }
  for (const char* message : kSystemErrorMessages) {
    const std::string start = std::string(message) + " ([Error ";
    if (err.rfind(start, 0) != 0) continue;
    // Without digits strtol gives 0, which does no harm: the comparison of the whole line below
    // decides.
    const long code = strtol(err.c_str() + start.size(), nullptr, 10);
    // Builds the line again from the code that was read, so the text after the code must also be
    // the system's own for that code.
    if (err == system_error_line(message, static_cast<uint32_t>(code))) return message;
  }
  return "";
}

CampaignResult run_damage_campaign(const CampaignSettings& settings) {
  CampaignResult campaign;
  const auto started = std::chrono::steady_clock::now();
  const std::string executable = read_file(settings.executable);
  const std::string block = read_file(settings.block_file);
  campaign.regions = find_block_regions(block);
  // An empty block would be found at offset 0, so it is set apart here.
  campaign.block_offset = block.empty() ? std::string::npos : executable.find(block);
  if (executable.empty() || block.empty()) {
    campaign.setup_error =
        "cannot read " + narrow(settings.executable) + " or " + narrow(settings.block_file);
  } else if (!campaign.regions.valid || campaign.regions.block_count < 3) {
    campaign.setup_error = "the block's frame has fewer than three blocks, or no valid layout";
  } else if (campaign.block_offset == std::string::npos ||
             executable.find(block, campaign.block_offset + 1) != std::string::npos) {
    // The second search starts one byte after the first hit, so it finds an overlapping occurrence
    // too. With two, the damage might go into a copy that is not read.
    campaign.setup_error = "the block does not occur exactly once in the executable";
  }
  if (!campaign.setup_error.empty()) return campaign;

  // Must come before the listings, or the work folder itself could appear as a change.
  create_folders(settings.work_folder);
  const TreeListing drive_before = list_tree(L"C:\\");
  const TreeListing work_before = list_tree(settings.work_folder);
  // Sized before the threads start, so the vector never moves while workers write to it, each to
  // its own element.
  campaign.cases.resize(settings.cases);
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  auto worker = [&] {
    // The atomic increment hands out every index once. Each worker stops at its first index past
    // the end.
    for (size_t index = next++; index < settings.cases; index = next++) {
      // Stored by index and not by order of finishing, which keeps the cases in seed order.
      campaign.cases[index] = run_case(settings, executable, campaign.block_offset, block, campaign.regions,
                                       settings.first_seed + index);
      // Every worker gets a different number from the increment, so each full hundred is reported
      // once.
      const size_t finished = ++done;
      if (settings.cases >= 100 && finished % 100 == 0) {
        fprintf(stderr, "damage: %zu of %zu cases run\n", finished, settings.cases);
      }
    }
  };
  std::vector<std::thread> workers;
  // Zero jobs still gives one worker, and workers beyond the number of cases end at once.
  for (unsigned i = 0; i < std::max(1u, settings.jobs); ++i) workers.emplace_back(worker);
  // The workers use local variables by reference and write into the result, so all must have ended
  // before it is read.
  for (std::thread& thread : workers) thread.join();
  // Kept case folders would all appear as changes, so a replay skips both comparisons.
  if (!settings.keep_case_folders) {
    campaign.listing_changes = listing_changes(drive_before, list_tree(L"C:\\"), "C:\\");
    for (const std::string& line : listing_changes(work_before, list_tree(settings.work_folder), "work\\")) {
      campaign.listing_changes.push_back(line);
    }
  }
  campaign.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return campaign;
}

// A campaign that did not run has no cases to judge, so its setup error is returned as a violation
// instead of an empty list.
std::vector<std::string> damage_violations(const CampaignResult& result) {
  std::vector<std::string> lines;
  if (!result.setup_error.empty()) return {"setup: " + result.setup_error};
  // Exit 0, a failure message and an abnormal termination are missing here because they are
  // allowed.
  const Outcome must_stay_empty[] = {Outcome::access_violation, Outcome::timeout, Outcome::other_code,
                                     Outcome::silent_corruption};
  for (Outcome outcome : must_stay_empty) {
    std::string seeds;
    size_t count = 0;
    for (const CaseResult& c : result.cases) {
      if (c.outcome != outcome) continue;
      ++count;
      seeds += " " + std::to_string(c.seed);
    }
    // Two timeouts read "2 x timeout, seeds 7 19", and each seed is enough to replay its case.
    if (count > 0) lines.push_back(std::to_string(count) + " x " + outcome_name(outcome) + ", seeds" + seeds);
  }
  // Leftovers are counted apart from the outcome, so one case can appear in several lines.
  std::string left, outside;
  size_t left_count = 0, outside_count = 0;
  for (const CaseResult& c : result.cases) {
    if (!c.left_in_temp.empty()) {
      ++left_count;
      left += " " + std::to_string(c.seed);
    }
    if (!c.outside.empty()) {
      ++outside_count;
      outside += " " + std::to_string(c.seed);
    }
  }
  if (left_count > 0) lines.push_back(std::to_string(left_count) + " x left something in Temp, seeds" + left);
  if (outside_count > 0) {
    lines.push_back(std::to_string(outside_count) + " x created something beside Temp, seeds" + outside);
  }
  if (!result.listing_changes.empty()) {
    lines.push_back(std::to_string(result.listing_changes.size()) +
                    " change(s) on drive C: or in the work folder, first: " + result.listing_changes.front());
  }
  return lines;
}

void print_damage_table(const CampaignResult& result, FILE* out) {
  if (!result.setup_error.empty()) {
    fprintf(out, "damage campaign not run: %s\n", result.setup_error.c_str());
    return;
  }
  const uint64_t first = result.cases.empty() ? 0 : result.cases.front().seed;
  fprintf(out,
          "Damaged attached data: %zu cases, seeds %llu-%llu, %.1f s; frame of %zu blocks, %s checksum\n",
          result.cases.size(), static_cast<unsigned long long>(first),
          static_cast<unsigned long long>(first + result.cases.size() - 1), result.seconds,
          result.regions.block_count, result.regions.has_checksum ? "with" : "without");
  // One row per outcome and two more for leftovers in Temp and beside it; the extra column holds
  // the row totals.
  size_t counts[kOutcomeCount + 2][kRegionCount + 1] = {};
  std::map<std::string, size_t> messages;
  size_t unchanged = 0;
  for (const CaseResult& c : result.cases) {
    const int region = static_cast<int>(c.region);
    const int row = static_cast<int>(c.outcome);
    ++counts[row][region];
    ++counts[row][kRegionCount];
    // Counts the case a second time, next to its outcome, so the rows together can exceed the
    // number of cases.
    if (!c.left_in_temp.empty()) {
      ++counts[kOutcomeCount][region];
      ++counts[kOutcomeCount][kRegionCount];
    }
    if (!c.outside.empty()) {
      ++counts[kOutcomeCount + 1][region];
      ++counts[kOutcomeCount + 1][kRegionCount];
    }
    // Only this outcome counts, because other outcomes can carry a message too.
    if (c.outcome == Outcome::failure_message) ++messages[c.message];
    if (!c.changes_anything) ++unchanged;
  }
  fprintf(out, "  %-34s", "outcome");
  for (int r = 0; r < kRegionCount; ++r) fprintf(out, " %12s", region_name(static_cast<Region>(r)));
  fprintf(out, " %7s\n", "total");
  for (int row = 0; row < kOutcomeCount + 2; ++row) {
    const char* label = row < kOutcomeCount    ? outcome_name(static_cast<Outcome>(row))
                        : row == kOutcomeCount ? "left something in its Temp"
                                               : "created something beside Temp";
    fprintf(out, "  %-34s", label);
    // Runs one past the regions to print the total in its narrower column.
    for (int r = 0; r <= kRegionCount; ++r)
      fprintf(out, r < kRegionCount ? " %12zu" : " %7zu", counts[row][r]);
    fprintf(out, "\n");
  }
  fprintf(out, "  failure messages:\n");
  for (const auto& [message, count] : messages) fprintf(out, "    %6zu  %s\n", count, message.c_str());
  if (unchanged > 0) fprintf(out, "  %zu case(s) drew a damage that changes no byte\n", unchanged);
  size_t refused = 0;
  for (const CaseResult& c : result.cases) refused += static_cast<size_t>(c.process.refused_starts);
  if (refused > 0)
    fprintf(out, "  wine refused %zu start(s) (CreateProcessW error 1359); they were tried again\n", refused);
  fprintf(out, "  drive C: and work folder, before and after: %zu change(s)\n",
          result.listing_changes.size());
  // Shows the first 20 only; the line above gives the full number.
  for (size_t i = 0; i < result.listing_changes.size() && i < 20; ++i) {
    fprintf(out, "    %s\n", result.listing_changes[i].c_str());
  }
}

// After a setup error the list holds the heading line alone. The result is that of write_file.
bool write_case_list(const CampaignResult& result, const std::wstring& path) {
  std::string text = "seed\tregion\tkind\toutcome\texit_code\tmessage\tleft_in_temp\tbeside_temp\tdamage\n";
  for (const CaseResult& c : result.cases) {
    char code[16];
    // "0x", eight digits and the closing NUL take 11 of the 16 bytes.
    snprintf(code, sizeof code, "0x%08X", c.exit_code);
    text += std::to_string(c.seed) + "\t" + region_name(c.region) + "\t" + damage_kind_name(c.kind) + "\t" +
            outcome_name(c.outcome) + "\t" + code + "\t" + c.message + "\t" + joined(c.left_in_temp) + "\t" +
            joined(c.outside) + "\t" + c.damage + "\n";
  }
  return write_file(path, text);
}
