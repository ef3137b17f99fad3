// The check of a cache directory against its completion record: one listing of its tree held
// against the record's entries, and, when asked, the payload id hashed from the files again.
#include "cache/record_check.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/folder_listing.h"
#include "base/kept_file_names.h"
#include "base/long_path.h"
#include "base/system_calls.h"
#include "cache/cache_record.h"
#include "contract/payload_digest.h"

namespace {

constexpr DWORD kReadPiece = 1 << 20;

int compare_names(const void* a, const void* b) {
  return wcscmp((*static_cast<RecordEntry* const*>(a))->name, (*static_cast<RecordEntry* const*>(b))->name);
}

struct Listing {
  wchar_t* path;  // "\\?\" form of the directory, extended in place while walking
  size_t root_length;
  RecordEntry** sorted;
  uint64_t count;
  uint64_t matched;
};

// Walks the folder `path` (`length` characters); false at the first file the record does not
// have as it is, or a link.
bool list_matches(Listing* listing, size_t length) {
  wchar_t* path = listing->path;
  WIN32_FIND_DATAW found;
  HANDLE search = start_listing(path, length, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool matches = true;
  const bool top = length == listing->root_length;
  do {
    const wchar_t* name = found.cFileName;
    if (is_dot_entry(name)) continue;
    const DWORD attributes = found.dwFileAttributes;
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (top && !directory && (wcscmp(name, kCacheRecordName) == 0 || wcscmp(name, kCacheLockName) == 0))
      continue;
    const size_t name_length = wcslen(name);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || length + 1 + name_length >= kLongPathCapacity) {
      matches = false;
      break;
    }
    path[length] = L'\\';
    wcscpy(path + length + 1, name);
    if (directory) {
      matches = list_matches(listing, length + 1 + name_length);
    } else {
      RecordEntry key{path + listing->root_length + 1, 0, false};
      const RecordEntry* key_pointer = &key;
      auto** hit = static_cast<RecordEntry**>(bsearch(&key_pointer, listing->sorted,
                                                      static_cast<size_t>(listing->count),
                                                      sizeof(RecordEntry*), compare_names));
      const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
      matches = hit != nullptr && !(*hit)->seen && (*hit)->size == size;
      if (matches) {
        (*hit)->seen = true;
        ++listing->matched;
      }
    }
    path[length] = L'\0';
  } while (matches && g_system_calls.FindNextFileW(search, &found));
  FindClose(search);
  return matches;
}

// Hashes the payload stream that the record's entries and the files make up, in the record's
// order, and compares the result with our payload id.
bool contents_match(wchar_t* path, size_t root_length, const RecordEntry* entries, uint64_t count) {
  auto* piece = static_cast<unsigned char*>(malloc(kReadPiece));
  if (piece == nullptr) return false;
  Sha256 digest;
  bool matches = true;
  for (uint64_t i = 0; i < count && matches; ++i) {
    const RecordEntry& entry = entries[i];
    const size_t name_length = wcslen(entry.name);
    digest.update(entry.name, 2 * (name_length + 1));
    unsigned char size[8];
    for (int b = 0; b < 8; ++b) size[b] = static_cast<unsigned char>(entry.size >> (8 * b));
    digest.update(size, sizeof size);
    if (root_length + 1 + name_length >= kLongPathCapacity) {
      matches = false;
      break;
    }
    path[root_length] = L'\\';
    wcscpy(path + root_length + 1, entry.name);
    HANDLE file =
        g_system_calls.CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, /*lpSecurityAttributes=*/nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, /*hTemplateFile=*/nullptr);
    path[root_length] = L'\0';
    if (file == INVALID_HANDLE_VALUE) {
      matches = false;
      break;
    }
    uint64_t left = entry.size;
    while (left > 0) {
      DWORD got = 0;
      const DWORD wanted = left < kReadPiece ? static_cast<DWORD>(left) : kReadPiece;
      if (!g_system_calls.ReadFile(file, piece, wanted, &got, /*lpOverlapped=*/nullptr) || got == 0) break;
      digest.update(piece, got);
      left -= got;
    }
    CloseHandle(file);
    matches = left == 0;
  }
  free(piece);
  if (!matches) return false;
  const unsigned char end_marker[2] = {0, 0};
  digest.update(end_marker, sizeof end_marker);
  unsigned char full[kSha256Size];
  digest.finish(full);
  return memcmp(full, korvel_payload_id, kPayloadIdSize) == 0;
}

}  // namespace

bool cache_matches_record(const wchar_t* directory, bool verify) {
  unsigned char* record = nullptr;
  size_t length = 0;
  if (!read_cache_record(directory, &record, &length)) return false;
  RecordEntry* entries = nullptr;
  uint64_t count = 0;
  RecordEntry** sorted = nullptr;
  auto* path = static_cast<wchar_t*>(malloc(kLongPathCapacity * sizeof(wchar_t)));
  bool matches = path != nullptr && parse_cache_record(record, length, &entries, &count);
  if (matches) {
    sorted = static_cast<RecordEntry**>(malloc(static_cast<size_t>(count) * sizeof(RecordEntry*)));
    matches = sorted != nullptr;
  }
  if (matches) {
    for (uint64_t i = 0; i < count; ++i) sorted[i] = &entries[i];
    qsort(sorted, static_cast<size_t>(count), sizeof(RecordEntry*), compare_names);
    for (uint64_t i = 1; i < count && matches; ++i)
      matches = wcscmp(sorted[i - 1]->name, sorted[i]->name) != 0;
  }
  if (matches) {
    make_long_path(path, directory, kLongPathCapacity);
    Listing listing{path, wcslen(path), sorted, count, 0};
    matches = list_matches(&listing, listing.root_length) && listing.matched == count;
    if (matches && verify) matches = contents_match(path, listing.root_length, entries, count);
  }
  free(path);
  free(sorted);
  free(entries);
  free(record);
  return matches;
}
