// The --exclude matcher on any pattern and path, compared with a second matcher written the plain
// way from the rules in payload/exclude_pattern.h: a recursion over pattern and path (memoised,
// so that it stays polynomial). Input: the pattern, the path and a byte whose lowest bit says
// "folder", separated by zero bytes. Both matchers take the pattern apart the same way first
// (folders only, anchored, the name); the table PatternPreprocessing in
// packer/tests/payload/exclusions_test.cpp checks that step on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "payload/exclude_pattern.h"
#include "support/outcome.h"
#include "support/text_fields.h"

namespace {

// The plain matcher costs the pattern's length times the path's squared.
constexpr size_t kLongestCompared = 256;

bool is_separator(char c) { return c == '/' || c == '\\'; }

class PlainGlob {
 public:
  PlainGlob(std::string_view pattern, std::string_view text)
      : pattern_(pattern), text_(text), known_((pattern.size() + 1) * (text.size() + 1), kUnknown) {}

  bool matches() { return from(0, 0); }

 private:
  static constexpr char kUnknown = 2;

  // Whether pattern_[i...] matches text_[j...].
  bool from(size_t i, size_t j) {
    char& known = known_[i * (text_.size() + 1) + j];
    if (known == kUnknown) known = compute(i, j) ? 1 : 0;
    return known == 1;
  }

  bool compute(size_t i, size_t j) {
    const size_t n = text_.size();
    if (i == pattern_.size()) return j == n;
    const char c = pattern_[i];
    if (c == '*' && i + 1 < pattern_.size() && pattern_[i + 1] == '*') {
      size_t after = i;
      while (after < pattern_.size() && pattern_[after] == '*') ++after;
      const bool component_start = i == 0 || is_separator(pattern_[i - 1]);
      if (component_start && after < pattern_.size() && is_separator(pattern_[after])) {
        // "**/": no folder, or whole folders up to and including a separator.
        if (from(after + 1, j)) return true;
        for (size_t k = j + 1; k <= n; ++k) {
          if (is_separator(text_[k - 1]) && from(after + 1, k)) return true;
        }
        return false;
      }
      for (size_t k = j; k <= n; ++k) {
        if (from(after, k)) return true;
      }
      return false;
    }
    if (c == '*') {
      for (size_t k = j;; ++k) {
        if (from(i + 1, k)) return true;
        if (k == n || is_separator(text_[k])) return false;
      }
    }
    if (j == n) return false;
    if (c == '?') return !is_separator(text_[j]) && from(i + 1, j + 1);
    const bool same = is_separator(c) ? is_separator(text_[j]) : text_[j] == c;
    return same && from(i + 1, j + 1);
  }

  std::string_view pattern_;
  std::string_view text_;
  std::vector<char> known_;
};

bool plain_matches(std::string_view pattern, std::string_view path, bool is_folder) {
  bool folders_only = false;
  while (!pattern.empty() && is_separator(pattern.back())) {
    pattern.remove_suffix(1);
    folders_only = true;
  }
  if (folders_only && !is_folder) return false;
  if (pattern.find_first_of("/\\") != std::string_view::npos) {
    while (!pattern.empty() && is_separator(pattern.front())) pattern.remove_prefix(1);
    return PlainGlob(pattern, path).matches();
  }
  const size_t name_start = path.find_last_of("/\\");
  return PlainGlob(pattern, name_start == std::string_view::npos ? path : path.substr(name_start + 1))
      .matches();
}

std::string other_separators(std::string text) {
  for (char& c : text) {
    if (c == '/') {
      c = '\\';
    } else if (c == '\\') {
      c = '/';
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> fields = text_fields(data, size);
  const std::string& pattern = fields[0];
  const std::string path = fields.size() > 1 ? fields[1] : "";
  const bool is_folder = fields.size() > 2 && !fields[2].empty() && (fields[2][0] & 1) != 0;

  const bool matched = exclude_pattern_matches(pattern, path, is_folder);
  if (exclude_pattern_matches(other_separators(pattern), other_separators(path), is_folder) != matched)
    fault("the result changed with the separators swapped");
  if (pattern.size() <= kLongestCompared && path.size() <= kLongestCompared &&
      plain_matches(pattern, path, is_folder) != matched) {
    fault(std::string("the matcher says ") + (matched ? "yes" : "no") + ", the rules say the opposite");
  }
  return 0;
}
