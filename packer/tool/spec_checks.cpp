// Directory spec checks, against the key list the launcher expands.
#include "tool/spec_checks.h"

#include <vector>

#include "base/messages.h"
#include "contract/spec_keys.h"
#include "payload/entry_names.h"

namespace {

bool is_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }
bool is_ascii_letter(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

// One path component of the expanded spec, as far as the spec tells.
struct Component {
  bool begins_with_folder = false;  // the folder key that begins the spec
  bool drive = false;               // the "X:" that begins the spec
  bool program_text = false;        // part of the program's path as invoked
  bool per_run = false;
  bool names_something = false;  // literal text other than dots and spaces, which Windows drops
  bool empty = true;             // nothing at all between two separators
};

class SpecChecker {
 public:
  SpecChecker(std::string_view shown, const BuildTexts& texts) : shown_(shown), texts_(texts) {}

  bool check(const std::u16string& spec) {
    for (size_t i = 0; i < spec.size(); ++i) {
      const char16_t unit = spec[i];
      if (unit == u'{') {
        if (in_placeholder_) fail_directory_spec_malformed(shown_, "a '{' opens inside another placeholder");
        in_placeholder_ = true;
        key_.clear();
      } else if (unit == u'}') {
        if (!in_placeholder_) fail_directory_spec_malformed(shown_, "a '}' closes no placeholder");
        in_placeholder_ = false;
        add_key();
      } else if (in_placeholder_) {
        key_ += unit;
      } else {
        add_literal(unit);
      }
    }
    if (in_placeholder_) fail_directory_spec_malformed(shown_, "a '{' is not closed");
    check_shape();
    return has_per_run_key_;
  }

 private:
  void add_key() {
    const SpecKeyName* key = find_spec_key(key_.c_str());
    if (key == nullptr) {
      std::string name;
      for (char16_t unit : key_) name += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
      fail_directory_spec_unknown_key(shown_, name);
    }
    const bool at_start = components_.size() == 1 && !started_;
    started_ = true;
    Component& current = components_.back();
    current.empty = false;
    switch (key->kind) {
      case SpecKeyKind::folder:
      case SpecKeyKind::program_folder:
        // A folder's path holds backslashes of its own: anywhere but at the start it would
        // add components the spec does not show.
        if (!at_start) fail_directory_spec_folder_key_not_first(shown_, key->name);
        current.begins_with_folder = true;
        current.program_text = key->kind == SpecKeyKind::program_folder;
        break;
      case SpecKeyKind::program_text:
        current.program_text = true;
        break;
      case SpecKeyKind::per_run:
        current.per_run = true;
        has_per_run_key_ = true;
        break;
      case SpecKeyKind::build_text:
        for (char16_t unit : build_text(key->key)) add_literal(unit);
        break;
    }
  }

  const std::u16string& build_text(SpecKey key) const {
    return key == SpecKey::version        ? texts_.version
           : key == SpecKey::file_version ? texts_.file_version
                                          : texts_.product_version;
  }

  void add_literal(char16_t unit) {
    Component& current = components_.back();
    const bool first_unit = !started_;
    started_ = true;
    if (is_separator(unit)) {
      components_.emplace_back();
      return;
    }
    current.empty = false;
    if (first_unit && is_ascii_letter(unit)) drive_letter_ = true;
    if (unit == u':') {
      // Only a drive letter may come before a colon; elsewhere it names a stream of a file.
      if (!(drive_letter_ && components_.size() == 1 && literal_units_ == 1))
        fail_directory_spec_colon(shown_);
      current.drive = true;
      current.names_something = false;
      ++literal_units_;
      return;
    }
    ++literal_units_;
    if (unit != u'.' && unit != u' ' && !current.drive) current.names_something = true;
  }

  void check_shape() {
    const Component& first = components_.front();
    const bool absolute = first.begins_with_folder || (first.drive && components_.size() > 1);
    if (!absolute) fail_directory_spec_not_absolute(shown_);
    // Trailing separators end nothing: the folder is the component before them.
    while (components_.size() > 1 && components_.back().empty) components_.pop_back();
    const Component& last = components_.back();
    if (last.program_text) fail_directory_spec_program_at_end(shown_);
    if (!last.per_run && !last.names_something) fail_directory_spec_not_own_folder(shown_);
  }

  std::string_view shown_;
  const BuildTexts& texts_;
  std::vector<Component> components_ = std::vector<Component>(1);
  std::u16string key_;
  bool in_placeholder_ = false;
  bool started_ = false;
  bool drive_letter_ = false;
  size_t literal_units_ = 0;
  bool has_per_run_key_ = false;
};

}  // namespace

bool check_directory_spec(std::string_view shown, const std::u16string& spec, const BuildTexts& texts) {
  return SpecChecker(shown, texts).check(spec);
}

std::u16string cache_directory_spec(std::string_view shown, const std::u16string& base,
                                    const std::u16string& name, const BuildTexts& texts) {
  std::u16string spec = base;
  while (!spec.empty() && (spec.back() == u'\\' || spec.back() == u'/')) spec.pop_back();
  spec += u'\\';
  spec += name;
  // The base alone must already name a folder; the name only adds a component to it.
  check_directory_spec(shown, base, texts);
  if (check_directory_spec(shown, spec, texts)) fail_cache_spec_per_run(shown);
  const size_t close = spec.find(u'}');
  const SpecKeyName* first = spec[0] == u'{' && close != std::u16string::npos
                                 ? find_spec_key(spec.substr(1, close - 1).c_str())
                                 : nullptr;
  if (first == nullptr || (first->key != SpecKey::cache_dir && first->key != SpecKey::home))
    fail_cache_spec_base(shown);
  return spec;
}

void check_cache_name(const std::string& name) {
  if (name.find_first_of("/\\") != std::string::npos) fail_cache_name(name, "must be one folder's name");
  if (name.find_first_of("{}") != std::string::npos) fail_cache_name(name, "may not hold '{' or '}'");
  try {
    entry_name_for(name);
  } catch (const PackFailure& refused) {
    fail_cache_name(name, "is no name for a folder on Windows (" + refused.message + ")");
  }
}
