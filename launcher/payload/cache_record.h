// The completion record of a cache directory (contract/cache_file_names.h), written last when
// the directory is complete, and the check of a directory against it before a run reuses it.
//
// Layout, little-endian:
//   8 bytes  "KORVELC" and 1 (the record's version)
//   16       the payload id the directory was unpacked from
//   8        u64 count n of entries
//   then for each entry, in the payload stream's order, as the stream has it: the name in
//   UTF-16 with its terminating zero unit, and the u64 size.
#pragma once
#include <cstdint>

// Parent, before an unpacking into a staging folder: records from now on every entry that the
// entry loop reads (record_entry), from an empty record.
void start_cache_record();
// Notes one entry; nothing unless a record was started.
void record_entry(const wchar_t* name, uint64_t size);
// Writes the record as a new file into `directory` (absolute); false when it cannot be written
// whole.
bool write_cache_record(const wchar_t* directory);

// True when the directory `directory` (absolute) has a record for our payload id and one
// listing of its tree shows exactly the record's files with their sizes (and, besides them, at
// its top only the record and the lock file): no file missing, none of another size, none
// added, no link inside. With `verify`, every file is also read and the payload stream that it
// and the record make up must hash to our payload id.
bool cache_matches_record(const wchar_t* directory, bool verify);
