// Reading and checking the headers of a PE32+ image for x86-64: the one reader that korvel-pack
// uses for templates, for its own output and for --list and --extract.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/read_result.h"
#include "base/text.h"
#include "pe/pe_format.h"

struct PeHeaders {
  uint32_t pe_offset = 0;  // e_lfanew: where "PE\0\0" is
  CoffFileHeader coff{};
  OptionalHeader64 optional{};
  std::vector<SectionHeader> sections;

  uint64_t coff_offset() const { return pe_offset + 4; }
  uint64_t optional_offset() const { return coff_offset() + kCoffFileHeaderSize; }
  uint64_t section_table_offset() const { return optional_offset() + coff.SizeOfOptionalHeader; }
  uint64_t checksum_offset() const { return optional_offset() + kOptionalHeaderCheckSumOffset; }
  // The end of the last section's raw data: what follows is not part of the image (a signature).
  uint64_t image_file_end() const;
};

// How much of the file's beginning read_pe_headers needs at most.
inline constexpr size_t kPeHeadersReadSize = 64 * 1024;

// Reads and checks the headers from `head`, the first bytes of a file (all of it when the file is
// shorter than kPeHeadersReadSize), which is `file_size` bytes long. The problem names the first
// field that is wrong: signatures, machine, optional header kind and size, alignments, the section
// table, each section's place in memory and in the file, and the image size.
ReadResult<PeHeaders> read_pe_headers(const std::vector<unsigned char>& head, uint64_t file_size);

// Reads the first kPeHeadersReadSize bytes of `file` (or all of it) and checks them; a read that
// fails is the problem "couldn't read it: <error>".
class HostFile;
ReadResult<PeHeaders> read_pe_headers_from(HostFile& file);

// The index of the section named `name`, or -1.
int find_section(const PeHeaders& headers, std::string_view name);
