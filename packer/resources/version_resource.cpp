// Encoding VS_VERSIONINFO, and the numeric versions in it.
#include "resources/version_resource.h"

#include "base/failure.h"
#include "pe/pe_format.h"

namespace {

// VS_FIXEDFILEINFO fields that do not come from the options.
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t kFixedFileInfoStrucVersion = 0x00010000;
constexpr uint32_t kFileFlagsMask = 0x3F;  // VS_FFI_FILEFLAGSMASK
constexpr uint32_t kFileOs = 0x00040004;   // VOS_NT_WINDOWS32
constexpr uint32_t kFileType = 1;          // VFT_APP
constexpr uint16_t kTypeBinary = 0;
constexpr uint16_t kTypeText = 1;

struct Node {
  std::u16string key;
  uint16_t type;
  std::vector<unsigned char> value;
  uint16_t value_length;  // as wValueLength counts it
  std::vector<Node> children;
};

void pad_to_4(std::vector<unsigned char>& bytes) {
  while (bytes.size() % 4 != 0) bytes.push_back(0);
}

void append_u16(std::vector<unsigned char>& bytes, uint16_t value) {
  bytes.push_back(static_cast<unsigned char>(value));
  bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void append_u32(std::vector<unsigned char>& bytes, uint32_t value) {
  append_u16(bytes, static_cast<uint16_t>(value));
  append_u16(bytes, static_cast<uint16_t>(value >> 16));
}

void append_text(std::vector<unsigned char>& bytes, const std::u16string& text) {
  for (char16_t unit : text) append_u16(bytes, unit);
  append_u16(bytes, 0);
}

// Appends `node` at the end of `bytes`, which is 4-byte aligned there.
void append_node(std::vector<unsigned char>& bytes, const Node& node) {
  const size_t start = bytes.size();
  append_u16(bytes, 0);  // wLength, filled in below
  append_u16(bytes, node.value_length);
  append_u16(bytes, node.type);
  append_text(bytes, node.key);
  pad_to_4(bytes);
  bytes.insert(bytes.end(), node.value.begin(), node.value.end());
  for (const Node& child : node.children) {
    pad_to_4(bytes);
    append_node(bytes, child);
  }
  store_u16(bytes.data() + start, static_cast<uint16_t>(bytes.size() - start));
}

Node string_node(const std::u16string& key, const std::u16string& text) {
  std::vector<unsigned char> value;
  append_text(value, text);
  return Node{key, kTypeText, value, static_cast<uint16_t>(text.size() + 1), {}};
}

uint32_t high(const NumericVersion& v) { return uint32_t{v[0]} << 16 | v[1]; }
uint32_t low(const NumericVersion& v) { return uint32_t{v[2]} << 16 | v[3]; }

}  // namespace

NumericVersion numeric_version(const std::string& option, const std::string& text) {
  NumericVersion version{};
  size_t at = 0;
  for (size_t part = 0; part < version.size(); ++part) {
    if (at >= text.size() || text[at] < '0' || text[at] > '9') break;
    uint32_t value = 0;
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text[at++] - '0');
      if (value > 0xFFFF) fail_version_part_too_large(option, text, text.substr(start, at - start));
    }
    version[part] = static_cast<uint16_t>(value);
    if (at + 1 >= text.size() || text[at] != '.') break;
    ++at;
  }
  return version;
}

std::vector<unsigned char> version_resource_data(const VersionInfo& info) {
  std::vector<unsigned char> fixed;
  for (uint32_t field :
       {kFixedFileInfoSignature, kFixedFileInfoStrucVersion, high(info.file_version), low(info.file_version),
        high(info.product_version), low(info.product_version), kFileFlagsMask, uint32_t{0}, kFileOs,
        kFileType, uint32_t{0}, uint32_t{0}, uint32_t{0}}) {
    append_u32(fixed, field);
  }

  const VersionStrings& s = info.strings;
  Node table{u"040904b0", kTypeText, {}, 0, {}};
  const std::pair<const char16_t*, const std::u16string*> strings[] = {
      {u"CompanyName", &s.company_name},       {u"FileDescription", &s.file_description},
      {u"FileVersion", &s.file_version},       {u"InternalName", &s.internal_name},
      {u"LegalCopyright", &s.legal_copyright}, {u"OriginalFilename", &s.original_filename},
      {u"ProductName", &s.product_name},       {u"ProductVersion", &s.product_version},
  };
  for (const auto& [key, text] : strings) {
    if (!text->empty()) table.children.push_back(string_node(key, *text));
  }
  std::vector<unsigned char> translation;
  append_u16(translation, 0x0409);
  append_u16(translation, 1200);

  Node root{u"VS_VERSION_INFO", kTypeBinary, fixed, static_cast<uint16_t>(fixed.size()), {}};
  root.children.push_back(Node{u"StringFileInfo", kTypeText, {}, 0, {table}});
  root.children.push_back(
      Node{u"VarFileInfo",
           kTypeText,
           {},
           0,
           {Node{u"Translation", kTypeBinary, translation, static_cast<uint16_t>(translation.size()), {}}}});
  std::vector<unsigned char> bytes;
  append_node(bytes, root);
  return bytes;
}
