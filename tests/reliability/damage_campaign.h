// Damaged attached data: seeded damage to one region of the block inside copies of a packed
// executable, each copy run under wine with its own Temp folder, and every run classified.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "process_runner.h"

// The parts of the block that the damage is aimed at, in block order.
enum class Region { header, first_block, middle_block, last_block, trailer };
inline constexpr int kRegionCount = 5;
enum class DamageKind { flip_bits, overwrite_run, zero_run, swap_runs };
inline constexpr int kDamageKindCount = 4;
const char* region_name(Region region);
const char* damage_kind_name(DamageKind kind);

struct ByteRange {
  size_t offset = 0;  // from the first byte of the block
  size_t length = 0;
};

// Where the regions lie: "KAY" and the frame header; the first, the middle and the last
// block of the frame, the last with the content checksum when there is one; the trailer.
struct BlockRegions {
  ByteRange ranges[kRegionCount];
  size_t block_count = 0;
  bool has_checksum = false;
  bool valid = false;
};
BlockRegions find_block_regions(const std::string& block);

// One case: the seed fixes the region (seed mod 5), the kind (seed / 5 mod 4) and, through
// a generator seeded with it, every offset, length and byte, so consecutive seeds cover all
// twenty combinations evenly and any case can be made again from its seed alone.
struct DamagePlan {
  uint64_t seed = 0;
  Region region = Region::header;
  DamageKind kind = DamageKind::flip_bits;
  std::string damaged_block;
  std::string description;  // what was changed, at which block offsets
  bool changes_anything = false;
};
DamagePlan plan_damage(const std::string& block, const BlockRegions& regions, uint64_t seed);

enum class Outcome {
  exit_zero,             // ran to the end: the damage changed nothing the application reads
  silent_corruption,     // exit 3: the application saw altered, missing or extra files
  failure_message,       // exit 2 with exactly one of the launcher's failure messages
  abnormal_termination,  // 0xC0000409
  access_violation,      // 0xC0000005
  other_code,            // any other code, or exit 2 without a failure message
  timeout,
};
inline constexpr int kOutcomeCount = 7;
const char* outcome_name(Outcome outcome);

// The launcher failure message that a run's output consists of, shortened to its fixed
// text ("Error, failed to open '...' for writing."), or "" when the output is anything else.
// `temp` is the run's temporary folder, where every entry path begins.
std::string failure_message_of(const ProcessResult& result, const std::wstring& temp);

struct CaseResult {
  uint64_t seed = 0;
  Region region = Region::header;
  DamageKind kind = DamageKind::flip_bits;
  std::string damage;
  bool changes_anything = false;
  Outcome outcome = Outcome::other_code;
  uint32_t exit_code = 0;
  std::string message;                     // for failure_message
  std::vector<std::wstring> left_in_temp;  // names in the run's Temp folder afterwards
  std::vector<std::wstring> outside;       // names beside the executable and Temp in the case folder
  ProcessResult process;
};

struct CampaignSettings {
  std::wstring executable;   // the packed application, undamaged
  std::wstring block_file;   // the same block as written by korvel-pack --block-output
  std::wstring work_folder;  // case folders are made and removed below it
  uint64_t first_seed = 1;
  size_t cases = 1000;
  unsigned jobs = 8;
  DWORD timeout_ms = 60000;
  bool keep_case_folders = false;  // replay: leave the case folder for a look
};

struct CampaignResult {
  std::vector<CaseResult> cases;  // in seed order
  BlockRegions regions;
  size_t block_offset = 0;  // of the block in the executable
  std::string setup_error;  // non-empty: nothing ran
  // What differs on drive C: (the wine prefix's drive_c) and in the work folder between
  // before the first case and after the last.
  std::vector<std::string> listing_changes;
  double seconds = 0;
};

CampaignResult run_damage_campaign(const CampaignSettings& settings);

// Counts per outcome and region, the failure messages, the cases that left something
// behind, and the seeds of every case in a class that must stay empty.
void print_damage_table(const CampaignResult& result, FILE* out);
// One line per case: seed, region, kind, outcome, exit code, message, leftovers, damage.
bool write_case_list(const CampaignResult& result, const std::wstring& path);
// The classes that must stay empty: access violations, timeouts, other codes, silent
// corruptions, leftovers (in Temp or beside it) and changes to the listings. Returns a
// line per violated one.
std::vector<std::string> damage_violations(const CampaignResult& result);
