// The shortest cache directory path a spec can give, counted as the launcher builds it.
#include "tool/cache_path_bound.h"

#include <vector>

#include "base/messages.h"
#include "base/text.h"
#include "contract/name_capacities.h"
#include "contract/payload_digest.h"
#include "contract/spec_keys.h"

namespace {

// The shortest a leading {CACHE_DIR} or {HOME} can expand to: a drive, "C:".
constexpr size_t kShortestFolderKey = 2;
// The launcher's folders beside the cache directory while it unpacks or sets one aside:
// "<directory>.tmp-<pid>-<random>", a pid of up to 10 digits and 11 random characters.
constexpr size_t kSiblingSuffixUnits = 5 + 10 + 1 + 11;
// The most UTF-16 units one folder name takes on Windows.
constexpr size_t kLongestFolderName = 255;

// The spec's components as the launcher's expansion and GetFullPathNameW leave them: build
// texts filled in, "." dropped, ".." taking the one before it away; keys whose text is only
// known at run time count as empty, so that every length below is the least one possible.
std::vector<std::u16string> known_components(const std::u16string& spec, const BuildTexts& texts) {
  // The first component is the folder key's, and stays.
  std::vector<std::u16string> components(1);
  const auto end_component = [&] {
    if (components.size() > 1 && (components.back().empty() || components.back() == u".")) {
      components.pop_back();
    } else if (components.size() > 1 && components.back() == u"..") {
      components.pop_back();
      if (components.size() > 1) components.pop_back();
    }
  };
  for (size_t i = 0; i < spec.size(); ++i) {
    if (spec[i] == u'\\' || spec[i] == u'/') {
      end_component();
      components.emplace_back();
    } else if (spec[i] == u'{') {
      const size_t close = spec.find(u'}', i);
      const SpecKeyName* key = find_spec_key(spec.substr(i + 1, close - i - 1).c_str());
      if (key != nullptr && key->kind == SpecKeyKind::build_text) {
        components.back() += key->key == SpecKey::version        ? texts.version
                             : key->key == SpecKey::file_version ? texts.file_version
                                                                 : texts.product_version;
      }
      i = close;
    } else {
      components.back() += spec[i];
    }
  }
  end_component();
  return components;
}

}  // namespace

void check_cache_directory_fits(std::string_view shown, const std::u16string& spec, const BuildTexts& texts) {
  // The first component is the folder key's expansion; the checks of the spec placed it there.
  const std::vector<std::u16string> components = known_components(spec, texts);
  size_t length = kShortestFolderKey + components[0].size();
  for (size_t i = 1; i < components.size(); ++i) {
    if (components[i].size() > kLongestFolderName) {
      fail_cache_folder_name_too_long(utf16_to_utf8(components[i]).value_or("?"), components[i].size(),
                                      kLongestFolderName);
    }
    length += 1 + components[i].size();
  }
  // The cache directory is "<spec>\<payload id>"; its staging sibling is longer still.
  length += 1 + kPayloadIdTextLength + kSiblingSuffixUnits;
  if (length > kPathCapacity - 1) fail_cache_path_too_long(shown, length, kPathCapacity - 1);
}
