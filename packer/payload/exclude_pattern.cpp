// The --exclude glob, matched by one pass over the path per pattern piece (no backtracking, so
// the time is bounded by the pattern's length times the path's, whatever the pattern).
#include "payload/exclude_pattern.h"

#include <vector>

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

enum class Kind : unsigned char {
  literal,  // one character; separators as '/'
  one,      // '?': one character but a separator
  within,   // '*': any run of characters without a separator
  across,   // '**': any run of characters
  folders,  // "**/" at the start of a component: no folder or any run of whole folders
};

struct Piece {
  Kind kind;
  char character;
};

std::vector<Piece> pieces_of(std::string_view pattern) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
      while (i + 1 < pattern.size() && pattern[i + 1] == '*') ++i;
      // After a separator, or after an earlier "**/", whose separator it took.
      const bool component_start = pieces.empty() || pieces.back().kind == Kind::folders ||
                                   (pieces.back().kind == Kind::literal && pieces.back().character == '/');
      if (component_start && i + 1 < pattern.size() && is_separator(pattern[i + 1])) {
        ++i;
        pieces.push_back({Kind::folders, 0});
      } else {
        pieces.push_back({Kind::across, 0});
      }
    } else if (c == '*') {
      pieces.push_back({Kind::within, 0});
    } else if (c == '?') {
      pieces.push_back({Kind::one, 0});
    } else {
      pieces.push_back({Kind::literal, is_separator(c) ? '/' : c});
    }
  }
  return pieces;
}

// matched[j]: the pieces so far match text[0, j). Each piece turns it into the next one.
bool glob_matches(std::string_view pattern, std::string_view text) {
  const size_t n = text.size();
  const auto at = [&](size_t j) { return is_separator(text[j]) ? '/' : text[j]; };
  std::vector<char> matched(n + 1, 0), next(n + 1, 0);
  matched[0] = 1;
  for (const Piece& piece : pieces_of(pattern)) {
    bool seen = false;  // some matched[k] with k < j, for "**/"
    for (size_t j = 0; j <= n; ++j) {
      bool reached = false;
      switch (piece.kind) {
        case Kind::literal:
          reached = j > 0 && matched[j - 1] && at(j - 1) == piece.character;
          break;
        case Kind::one:
          reached = j > 0 && matched[j - 1] && at(j - 1) != '/';
          break;
        case Kind::within:
          reached = matched[j] || (j > 0 && next[j - 1] && at(j - 1) != '/');
          break;
        case Kind::across:
          reached = matched[j] || (j > 0 && next[j - 1]);
          break;
        case Kind::folders:
          reached = matched[j] || (j > 0 && seen && at(j - 1) == '/');
          seen = seen || matched[j];
          break;
      }
      next[j] = reached;
    }
    matched.swap(next);
  }
  return matched[n];
}

}  // namespace

bool exclude_pattern_matches(std::string_view pattern, std::string_view relative_path, bool is_folder) {
  bool folders_only = false;
  while (!pattern.empty() && is_separator(pattern.back())) {
    pattern.remove_suffix(1);
    folders_only = true;
  }
  if (folders_only && !is_folder) return false;
  bool anchored = false;
  for (char c : pattern) anchored = anchored || is_separator(c);
  if (anchored) {
    while (!pattern.empty() && is_separator(pattern.front())) pattern.remove_prefix(1);
    return glob_matches(pattern, relative_path);
  }
  size_t name_start = relative_path.size();
  while (name_start > 0 && !is_separator(relative_path[name_start - 1])) --name_start;
  return glob_matches(pattern, relative_path.substr(name_start));
}
