// The two forms of --list: lines for people, and one JSON object for scripts (its fields are
// documented in packer/README.md). The entries are printed as the block is decoded, so that
// memory does not grow with their number; everything else follows them.
#pragma once
#include <cstdint>
#include <string>

#include "image/block_reader.h"
#include "image/executable_facts.h"
#include "dependencies/main_program.h"
#include "tool/import_listing.h"

struct ListingSummary {
  uint64_t entries = 0;
  uint64_t total_size = 0;
  std::string main_program;  // the first entry's name; empty: no entry
  MainProgramKind main_kind = MainProgramKind::library;
  MainCommand main_command;  // its fixed arguments and variables
  FrameFacts frame;
  SectionTexts texts;
  PayloadId payload_id{};
  uint32_t cache_flags = 0;  // KORVEL_CACHE_* bits
  uint32_t failure_exit_code = 0;
  uint32_t window_flags = 0;    // KORVEL_WINDOW_* bits
  uint32_t splash_timeout = 0;  // seconds
  uint32_t splash_delay = 0;    // milliseconds
  ExecutableFacts executable;
  std::vector<ListedImage> imports;
};

void print_listing_start(bool json);
// `index` counts the entries from 0.
void print_listing_entry(bool json, uint64_t index, const std::string& name, uint64_t size);
void print_listing_end(bool json, const ListingSummary& summary);
