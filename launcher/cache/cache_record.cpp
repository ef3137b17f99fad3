// The completion record's format: built while the entries are unpacked, written last, read
// back and split into its entries.
#include "cache/cache_record.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/bounded_text.h"
#include "base/build_settings.h"
#include "base/capacities.h"
#include "base/kept_file_names.h"
#include "base/long_path.h"
#include "base/system_calls.h"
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
constexpr size_t kRecordPathCapacity = kPathCapacity + kLongPathPrefixRoom + sizeof kCacheRecordName;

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
  append_bounded(path, kCacheRecordName, kRecordPathCapacity);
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

bool read_cache_record(const wchar_t* directory, unsigned char** record, size_t* length) {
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

bool parse_cache_record(unsigned char* record, size_t length, RecordEntry** entries, uint64_t* count) {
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
