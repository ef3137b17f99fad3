// The bounded copy and append at their limits: one under, exactly at, one over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abnormal_termination.h"
#include "base/bounded_text.h"
#include "probe.h"

namespace {

constexpr wchar_t kUntouched = L'#';

struct BoundedCase {
  const char* label;
  bool append;              // append_bounded after `existing`, else copy_bounded
  const wchar_t* existing;  // text already in the buffer
  const wchar_t* text;
  size_t capacity;
  bool fits;
};

const BoundedCase kBoundedCases[] = {
    {"copy one under", false, L"", L"abc", 5, true},
    {"copy exactly at", false, L"", L"abcd", 5, true},
    {"copy one over", false, L"", L"abcde", 5, false},
    {"copy empty into capacity 1", false, L"", L"", 1, true},
    {"copy one char into capacity 1", false, L"", L"a", 1, false},
    {"copy empty into capacity 0", false, L"", L"", 0, false},
    {"append one under", true, L"ab", L"c", 5, true},
    {"append exactly at", true, L"ab", L"cd", 5, true},
    {"append one over", true, L"ab", L"cde", 5, false},
    {"append empty to a full buffer", true, L"abcd", L"", 5, true},
    {"append one char to a full buffer", true, L"abcd", L"e", 5, false},
};

// A buffer well beyond the capacity, so that a write past it shows up as a changed mark.
std::vector<wchar_t> run_bounded(bool append, const std::wstring& existing, const std::wstring& text,
                                 size_t capacity) {
  std::vector<wchar_t> buffer(capacity + 16, kUntouched);
  existing.copy(buffer.data(), existing.size());
  buffer[existing.size()] = L'\0';
  if (append) {
    append_bounded(buffer.data(), text.c_str(), capacity);
  } else {
    copy_bounded(buffer.data(), text.c_str(), capacity);
  }
  return buffer;
}

// Arguments: "append" or "copy", existing text, text, capacity.
KORVEL_PROBE(bounded_text) {
  run_bounded(arguments.at(0) == L"append", arguments.at(1), arguments.at(2), std::stoul(arguments.at(3)));
  return 0;
}

TEST(BoundedText, FitsUpToTheCapacityAndEndsTheProcessOneBeyond) {
  for (const BoundedCase& row : kBoundedCases) {
    SCOPED_TRACE(row.label);
    if (row.fits) {
      std::vector<wchar_t> buffer = run_bounded(row.append, row.existing, row.text, row.capacity);
      EXPECT_EQ(std::wstring(buffer.data()), std::wstring(row.existing) + row.text);
      for (size_t i = row.capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kUntouched) << "index " << i;
    } else {
      expect_silent_abnormal_termination(run_probe(
          "bounded_text",
          {row.append ? L"append" : L"copy", row.existing, row.text, std::to_wstring(row.capacity)}));
    }
  }
}

TEST(BoundedText, CopyFromFurtherOnInTheSameBufferRemovesAPrefix) {
  wchar_t buffer[16] = L"\\\\?\\C:\\x";
  copy_bounded(buffer, buffer + 4, 16);
  EXPECT_STREQ(buffer, L"C:\\x");
}

}  // namespace
