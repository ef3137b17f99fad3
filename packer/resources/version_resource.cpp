// Encoding VS_VERSIONINFO, and the numeric versions in it.
#include "resources/version_resource.h"

#include <algorithm>

#include "base/messages.h"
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
    if (part + 1 == version.size() && text[at] >= '0' && text[at] <= '9')
      fail_version_too_many_parts(option, text);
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

namespace {

constexpr size_t kNodeHeaderSize = 6;  // wLength, wValueLength, wType
constexpr size_t kFixedFileInfoSize = 52;

// One node's parts, as offsets into the data; every one checked to lie within its parent.
struct ReadNode {
  size_t end = 0;  // start + wLength
  std::u16string key;
  size_t value = 0;     // where the value starts
  size_t children = 0;  // where the first child may start
  uint16_t value_length = 0;
};

bool read_node(const std::vector<unsigned char>& data, size_t start, size_t parent_end, ReadNode* node,
               std::string* problem) {
  if (parent_end - start < kNodeHeaderSize || load_u16(data.data() + start) < kNodeHeaderSize ||
      load_u16(data.data() + start) > parent_end - start) {
    *problem = "a node of its version information does not fit in its parent";
    return false;
  }
  node->end = start + load_u16(data.data() + start);
  node->value_length = load_u16(data.data() + start + 2);
  node->key.clear();
  size_t at = start + kNodeHeaderSize;
  for (;; at += 2) {
    if (node->end - at < 2) {
      *problem = "a name in its version information does not end";
      return false;
    }
    const char16_t unit = static_cast<char16_t>(load_u16(data.data() + at));
    if (unit == 0) break;
    node->key += unit;
  }
  node->value = std::min<size_t>(align_up(at + 2, 4), node->end);
  node->children = node->value;
  return true;
}

// The text from `at` to its terminator or the end of its node.
std::u16string text_at(const std::vector<unsigned char>& data, size_t at, size_t end) {
  std::u16string text;
  for (; end - at >= 2; at += 2) {
    const char16_t unit = static_cast<char16_t>(load_u16(data.data() + at));
    if (unit == 0) break;
    text += unit;
  }
  return text;
}

// Calls `each` for every child of `node`, each starting on a 4-byte boundary.
template <typename Each>
bool read_children(const std::vector<unsigned char>& data, const ReadNode& node, size_t first, Each each,
                   std::string* problem) {
  for (size_t at = align_up(first, 4); at < node.end; at = align_up(at, 4)) {
    ReadNode child;
    if (!read_node(data, at, node.end, &child, problem) || !each(child)) return false;
    at = child.end;
  }
  return true;
}

NumericVersion numbers_of(uint32_t high, uint32_t low) {
  return {static_cast<uint16_t>(high >> 16), static_cast<uint16_t>(high), static_cast<uint16_t>(low >> 16),
          static_cast<uint16_t>(low)};
}

bool read_version_tree(const std::vector<unsigned char>& data, ReadVersionInfo* info, std::string* problem) {
  ReadNode root;
  if (!read_node(data, 0, data.size(), &root, problem)) return false;
  if (root.value_length != kFixedFileInfoSize || root.end - root.value < kFixedFileInfoSize ||
      load_u32(data.data() + root.value) != kFixedFileInfoSignature) {
    *problem = "its version information does not begin with a VS_FIXEDFILEINFO";
    return false;
  }
  const unsigned char* fixed = data.data() + root.value;
  info->file_version = numbers_of(load_u32(fixed + 8), load_u32(fixed + 12));
  info->product_version = numbers_of(load_u32(fixed + 16), load_u32(fixed + 20));
  return read_children(
      data, root, root.value + kFixedFileInfoSize,
      [&](const ReadNode& child) {
        if (child.key != u"StringFileInfo") return true;  // VarFileInfo
        return read_children(
            data, child, child.children,
            [&](const ReadNode& table) {
              return read_children(
                  data, table, table.children,
                  [&](const ReadNode& string) {
                    info->strings.emplace_back(string.key, text_at(data, string.value, string.end));
                    return true;
                  },
                  problem);
            },
            problem);
      },
      problem);
}

}  // namespace

ReadResult<ReadVersionInfo> read_version_resource(const std::vector<unsigned char>& data) {
  ReadVersionInfo info;
  std::string problem;
  if (!read_version_tree(data, &info, &problem)) return ReadProblem{problem};
  return info;
}
