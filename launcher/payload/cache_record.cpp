// The completion record: built while the entries are unpacked, written last, read back and
// held against one listing of the directory (and, when asked, against the payload id).
#include "payload/cache_record.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/bounded_text.h"
#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/folder_listing.h"
#include "base/long_path.h"
#include "base/system_calls.h"
#include "contract/cache_file_names.h"
#include "contract/entry_name_rules.h"
#include "contract/payload_digest.h"

namespace {

constexpr unsigned char kRecordMagic[8] = {'K', 'O', 'R', 'V', 'E', 'L', 'C', 1};
constexpr size_t kCountOffset = sizeof kRecordMagic + kPayloadIdSize;
constexpr size_t kEntriesOffset = kCountOffset + 8;
// A record larger than this is no record of ours: a payload of a million entries of 200
// characters stays below it.
constexpr uint64_t kLargestRecord = uint64_t{512} << 20;
constexpr DWORD kReadPiece = 1 << 20;
constexpr wchar_t kRecordName[] = L"" KORVEL_CACHE_RECORD_NAME;
constexpr wchar_t kLockName[] = L"" KORVEL_CACHE_LOCK_NAME;
constexpr size_t kRecordPathCapacity = kPathCapacity + kLongPathPrefixRoom + sizeof kRecordName;

unsigned char* g_record = nullptr;
size_t g_record_length = 0;
size_t g_record_capacity = 0;
uint64_t g_record_count = 0;

bool append(const void* bytes, size_t count) {
  if (g_record_length + count > g_record_capacity) {
    size_t capacity = g_record_capacity == 0 ? size_t{65536} : g_record_capacity;
    while (capacity < g_record_length + count) capacity *= 2;
    auto* grown = static_cast<unsigned char*>(realloc(g_record, capacity));
    if (grown == nullptr) return false;
    g_record = grown;
    g_record_capacity = capacity;
  }
  memcpy(g_record + g_record_length, bytes, count);
  g_record_length += count;
  return true;
}

// Reads or writes `count` bytes at `bytes` in pieces; false when the file fails or ends first.
bool transfer_whole(HANDLE file, unsigned char* bytes, size_t count, bool write) {
  for (size_t done = 0; done < count;) {
    const size_t left = count - done;
    const DWORD piece = left < kReadPiece ? static_cast<DWORD>(left) : kReadPiece;
    DWORD moved = 0;
    const BOOL ok =
        write ? g_system_calls.WriteFile(file, bytes + done, piece, &moved, /*lpOverlapped=*/nullptr)
              : g_system_calls.ReadFile(file, bytes + done, piece, &moved, /*lpOverlapped=*/nullptr);
    if (!ok || moved == 0) return false;
    done += moved;
  }
  return true;
}

// The record's path in `directory` (absolute), in its "\\?\" form.
void record_path(wchar_t* path, const wchar_t* directory) {
  make_long_path(path, directory, kPathCapacity + kLongPathPrefixRoom);
  append_bounded(path, L"\\", kRecordPathCapacity);
  append_bounded(path, kRecordName, kRecordPathCapacity);
}

// A record entry as read back: the name points into the record, which holds its zero unit.
struct RecordEntry {
  const wchar_t* name;
  uint64_t size;
  bool seen;
};

int compare_names(const void* a, const void* b) {
  return wcscmp((*static_cast<RecordEntry* const*>(a))->name, (*static_cast<RecordEntry* const*>(b))->name);
}

// The record of `directory` read whole into `*record` (heap, the caller frees it); false when
// there is none or it cannot be read.
bool read_record(const wchar_t* directory, unsigned char** record, size_t* length) {
  wchar_t path[kRecordPathCapacity];
  record_path(path, directory);
  HANDLE file =
      g_system_calls.CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, /*lpSecurityAttributes=*/nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, /*hTemplateFile=*/nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool read = g_system_calls.GetFileSizeEx(file, &size) &&
              size.QuadPart >= static_cast<LONGLONG>(kEntriesOffset) &&
              static_cast<uint64_t>(size.QuadPart) <= kLargestRecord;
  unsigned char* bytes =
      read ? static_cast<unsigned char*>(malloc(static_cast<size_t>(size.QuadPart))) : nullptr;
  read = bytes != nullptr && transfer_whole(file, bytes, static_cast<size_t>(size.QuadPart), /*write=*/false);
  CloseHandle(file);
  if (!read) {
    free(bytes);
    return false;
  }
  *record = bytes;
  *length = static_cast<size_t>(size.QuadPart);
  return true;
}

// Splits the record into its entries (in the stream's order); false unless it is a record of
// our payload id whose every name is one the entry loop would unpack.
bool parse_record(unsigned char* record, size_t length, RecordEntry** entries, uint64_t* count) {
  if (memcmp(record, kRecordMagic, sizeof kRecordMagic) != 0 ||
      memcmp(record + sizeof kRecordMagic, korvel_payload_id, kPayloadIdSize) != 0) {
    return false;
  }
  memcpy(count, record + kCountOffset, 8);
  // Every entry takes at least 12 bytes: one name unit, its zero unit, the size.
  if (*count == 0 || *count > (length - kEntriesOffset) / 12) return false;
  *entries = static_cast<RecordEntry*>(malloc(static_cast<size_t>(*count) * sizeof(RecordEntry)));
  if (*entries == nullptr) return false;
  size_t at = kEntriesOffset;
  for (uint64_t i = 0; i < *count; ++i) {
    const auto* name = reinterpret_cast<const wchar_t*>(record + at);
    size_t units = 0;
    while (at + 2 * (units + 1) <= length && name[units] != L'\0' && units < kEntryNameCapacity) ++units;
    if (at + 2 * (units + 1) + 8 > length || name[units] != L'\0' || !is_safe_entry_name(name)) return false;
    at += 2 * (units + 1);
    (*entries)[i] = RecordEntry{name, 0, false};
    memcpy(&(*entries)[i].size, record + at, 8);
    at += 8;
  }
  return at == length;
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
    if (top && !directory && (wcscmp(name, kRecordName) == 0 || wcscmp(name, kLockName) == 0)) continue;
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

void start_cache_record() {
  g_record_length = 0;
  g_record_count = 0;
  const uint64_t no_count = 0;
  if (!append(kRecordMagic, sizeof kRecordMagic) || !append(korvel_payload_id, kPayloadIdSize) ||
      !append(&no_count, sizeof no_count)) {
    g_record_length = 0;
  }
}

void record_entry(const wchar_t* name, uint64_t size) {
  if (g_record_length == 0) return;
  if (!append(name, 2 * (wcslen(name) + 1)) || !append(&size, sizeof size)) {
    g_record_length = 0;  // an incomplete record must not be written
    return;
  }
  ++g_record_count;
}

bool write_cache_record(const wchar_t* directory) {
  if (g_record_length == 0) return false;
  memcpy(g_record + kCountOffset, &g_record_count, sizeof g_record_count);
  wchar_t path[kRecordPathCapacity];
  record_path(path, directory);
  HANDLE file =
      g_system_calls.CreateFileW(path, GENERIC_WRITE, /*dwShareMode=*/0, /*lpSecurityAttributes=*/nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, /*hTemplateFile=*/nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = transfer_whole(file, g_record, g_record_length, /*write=*/true);
  CloseHandle(file);
  return written;
}

bool cache_matches_record(const wchar_t* directory, bool verify) {
  unsigned char* record = nullptr;
  size_t length = 0;
  if (!read_record(directory, &record, &length)) return false;
  RecordEntry* entries = nullptr;
  uint64_t count = 0;
  RecordEntry** sorted = nullptr;
  auto* path = static_cast<wchar_t*>(malloc(kLongPathCapacity * sizeof(wchar_t)));
  bool matches = path != nullptr && parse_record(record, length, &entries, &count);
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
