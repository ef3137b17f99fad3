// The completion record of a cache directory (contract/cache_file_names.h), written last when
// the directory is complete; cache/record_check.h holds it against the directory.
//
// Layout, little-endian:
//   8 bytes  "KORVELC" and 1 (the record's version)
//   16       the payload id the directory was unpacked from
//   8        u64 count n of entries
//   then for each entry, in the payload stream's order, as the stream has it: the name in
//   UTF-16 with its terminating zero unit, and the u64 size.
#pragma once
#include <cstddef>
#include <cstdint>

// Parent, before an unpacking into a staging folder: records from now on every entry that the
// entry loop reads (record_entry), from an empty record.
void start_cache_record();
// Notes one entry (an observer of the entry loop); nothing unless a record was started.
void record_entry(const wchar_t* name, uint64_t size);
// Writes the record as a new file into `directory` (absolute); false when it cannot be written
// whole.
bool write_cache_record(const wchar_t* directory);

// A record entry as read back: the name points into the record, which holds its zero unit.
struct RecordEntry {
  const wchar_t* name;
  uint64_t size;
  bool seen;  // its file was found by the check
};

// The record of `directory` (absolute) read whole into `*record` (heap, the caller frees it);
// false when there is none or it cannot be read.
bool read_cache_record(const wchar_t* directory, unsigned char** record, size_t* length);
// Splits the record into its `*count` entries (in the stream's order, `*entries` on the heap,
// the caller frees it, the names pointing into the record); false unless it is a record of our
// payload id whose every name is one the entry loop would unpack.
bool parse_cache_record(unsigned char* record, size_t length, RecordEntry** entries, uint64_t* count);
