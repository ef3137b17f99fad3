// RT_VERSION: the VS_VERSIONINFO tree that Explorer's Details tab and GetFileVersionInfoW read.
//
// Every node: wLength u16 (bytes up to the end of its value or last child, trailing padding
// excluded), wValueLength u16 (bytes; for text values, UTF-16 units with the terminator),
// wType u16 (1 text, 0 binary), szKey UTF-16 with terminator, padding to 4, the value, padding
// to 4, the children, each starting on a 4-byte boundary.
//   VS_VERSIONINFO (value: VS_FIXEDFILEINFO, 52 bytes)
//     StringFileInfo
//       "040904b0" (English, United States; Unicode)
//         one String per non-empty text: CompanyName, FileDescription, FileVersion, InternalName,
//         LegalCopyright, OriginalFilename, ProductName, ProductVersion
//     VarFileInfo
//       Translation (value: 0x0409, 1200)
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/read_result.h"

// a.b.c.d as the four 16-bit parts of VS_FIXEDFILEINFO's version fields.
using NumericVersion = std::array<uint16_t, 4>;

// The numbers at the start of `text`: up to four dot-separated decimal parts, missing ones 0;
// anything after them (a "-beta" suffix) is left to the text. A text that does not start with a
// digit gives 0.0.0.0. Fails, naming `option`, for a part above 65535 and for a fifth number.
NumericVersion numeric_version(const std::string& option, const std::string& text);

struct VersionStrings {
  std::u16string company_name;
  std::u16string file_description;
  std::u16string file_version;
  std::u16string internal_name;
  std::u16string legal_copyright;
  std::u16string original_filename;
  std::u16string product_name;
  std::u16string product_version;
};

struct VersionInfo {
  NumericVersion file_version{};
  NumericVersion product_version{};
  VersionStrings strings;
};

std::vector<unsigned char> version_resource_data(const VersionInfo& info);

// What a VS_VERSIONINFO tree holds, read as hostile data (--list): the numeric versions of its
// VS_FIXEDFILEINFO and every String of its StringFileInfo tables, in their order.
struct ReadVersionInfo {
  NumericVersion file_version{};
  NumericVersion product_version{};
  std::vector<std::pair<std::u16string, std::u16string>> strings;  // name, text
};
// The problem says when a node does not fit in its parent or the fixed part is no
// VS_FIXEDFILEINFO.
ReadResult<ReadVersionInfo> read_version_resource(const std::vector<unsigned char>& data);
