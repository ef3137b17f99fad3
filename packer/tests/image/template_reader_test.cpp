// The template reader on hand-broken copies of the real template: each names the field that is
// wrong, and the packer stops before it reads the input folder.
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "image/launcher_section.h"
#include "image/launcher_template.h"
#include "pe/pe_format.h"
#include "case_name.h"
#include "test_images.h"
#include "tool/pack.h"

namespace {

using Patch = std::function<void(std::string& image)>;

uint32_t u32_at(const std::string& image, size_t offset) {
  return load_u32(reinterpret_cast<const unsigned char*>(image.data() + offset));
}
void put_u16(std::string& image, size_t offset, uint16_t value) {
  store_u16(reinterpret_cast<unsigned char*>(&image[offset]), value);
}
void put_u32(std::string& image, size_t offset, uint32_t value) {
  store_u32(reinterpret_cast<unsigned char*>(&image[offset]), value);
}

// Offsets in the real template, found the way the format defines them.
size_t pe(const std::string& image) { return u32_at(image, 0x3C); }
size_t optional(const std::string& image) { return pe(image) + 24; }
size_t directory(const std::string& image, size_t index) { return optional(image) + 112 + 8 * index; }
size_t section(const std::string& image, size_t index) { return optional(image) + 240 + 40 * index; }
size_t section_count(const std::string& image) {
  return static_cast<unsigned char>(image[pe(image) + 6]) | static_cast<unsigned char>(image[pe(image) + 7])
                                                                << 8;
}
size_t last_section(const std::string& image) { return section(image, section_count(image) - 1); }

struct BrokenTemplate {
  const char* title;
  Patch patch;
  // What follows "template '<path>' cannot be used: ", from the unbroken template.
  std::function<std::string(const std::string& image)> detail;
};

std::function<std::string(const std::string&)> fixed(std::string detail) {
  return [detail](const std::string&) { return detail; };
}

std::string hex_text(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

void PrintTo(const BrokenTemplate& c, std::ostream* out) { *out << c.title; }

const BrokenTemplate kBrokenTemplates[] = {
    {"too short", [](std::string& image) { image.resize(16); },
     fixed("the file is 16 bytes long, too short for an image")},
    {"no MZ", [](std::string& image) { image[0] = 'Z'; },
     fixed("the DOS header's e_magic is 0x5A5A, expected 0x5A4D (\"MZ\")")},
    {"no PE signature", [](std::string& image) { image[pe(image) + 1] = 'X'; },
     fixed("the PE signature is 0x5850, expected 0x4550 (\"PE\\0\\0\")")},
    {"32-bit machine", [](std::string& image) { put_u16(image, pe(image) + 4, 0x14C); },
     fixed("Machine is 0x14C, expected 0x8664 (x86-64)")},
    {"PE32 optional header", [](std::string& image) { put_u16(image, optional(image), 0x10B); },
     fixed("the optional header's Magic is 0x10B, expected 0x20B (PE32+)")},
    {"file alignment 512", [](std::string& image) { put_u32(image, optional(image) + 36, 0x200); },
     fixed("FileAlignment and SectionAlignment are 0x200 and 0x1000, expected 0x1000 for both")},
    {"a gap before a section",
     [](std::string& image) {
       put_u32(image, section(image, 1) + 12, u32_at(image, section(image, 1) + 12) + 0x1000);
     },
     [](const std::string& image) {
       const uint32_t address = u32_at(image, section(image, 1) + 12);
       return "section 2 (.data) VirtualAddress is " + hex_text(address + 0x1000) + ", expected " +
              hex_text(address) + ", right after the previous section";
     }},
    {"image size too small",
     [](std::string& image) {
       put_u32(image, optional(image) + 56, u32_at(image, optional(image) + 56) - 0x1000);
     },
     [](const std::string& image) {
       const uint32_t size = u32_at(image, optional(image) + 56);
       return "SizeOfImage is " + hex_text(size - 0x1000) + ", expected " + hex_text(size) +
              ", the end of the last section";
     }},
    {"raw data beyond the file", [](std::string& image) { image.resize(image.size() - 0x1000); },
     [](const std::string& image) {
       return "section " + std::to_string(section_count(image)) + " (.korvel) SizeOfRawData is " +
              hex_text(u32_at(image, last_section(image) + 16)) +
              ", expected raw data that ends within the file's " + hex_text(image.size() - 0x1000) + " bytes";
     }},
    {"not stripped", [](std::string& image) { put_u32(image, pe(image) + 12, 0x1000); },
     fixed("it has a COFF symbol table; templates are stripped")},
    {"launcher section renamed", [](std::string& image) { image[last_section(image) + 1] = 'x'; },
     [](const std::string& image) {
       return "section " + std::to_string(section_count(image)) + " is .xorvel, expected .korvel";
     }},
    {"layout marker changed",
     [](std::string& image) { image[u32_at(image, last_section(image) + 20) + 7] = 2; },
     fixed("its .korvel section does not start with the layout marker")},
    {"resource directory elsewhere", [](std::string& image) { put_u32(image, directory(image, 2), 0x1000); },
     fixed("the resource directory is not the .rsrc section")},
    {"debug directory in the resources",
     [](std::string& image) {
       put_u32(image, directory(image, 6), u32_at(image, directory(image, 2)));
       put_u32(image, directory(image, 6) + 4, 28);
     },
     fixed("data directory 6 lies at or after .rsrc, which is rewritten")},
    {"a 32-bit relocation",
     [](std::string& image) {
       // The first entry of the first relocation block: type 3 (HIGHLOW) instead of DIR64.
       const size_t table = u32_at(image, section(image, section_count(image) - 2) + 20);
       image[table + 9] = static_cast<char>((image[table + 9] & 0x0F) | 0x30);
     },
     fixed("base relocation type 3 at 0x8; only DIR64 is expected")},
};

class TemplateReader : public testing::TestWithParam<BrokenTemplate> {};

TEST_P(TemplateReader, NamesTheBrokenField) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  const BrokenTemplate& c = GetParam();
  TestFolder templates, input, output;
  const std::string original = read_file(template_folder() + "/" + kGuiTemplateName);
  std::string image = original;
  c.patch(image);
  templates.write(kGuiTemplateName, image);
  // An input folder that would fail too: the template is read first.
  const PackFailure failure =
      pack_failure(options_for({"--input", input.path("missing"), "--main", "main.dll", "--output",
                                output.path("app.exe"), "--templates", templates.path()}));
  EXPECT_EQ(failure.exit_code, kExitBadInput);
  EXPECT_EQ(failure.message,
            "template '" + templates.path(kGuiTemplateName) + "' cannot be used: " + c.detail(original));
  EXPECT_EQ(output.list(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Broken, TemplateReader, testing::ValuesIn(kBrokenTemplates),
                         case_name<BrokenTemplate>);

TEST(TemplateReader, MissingTemplateSaysWhereItLooked) {
  TestFolder empty, input;
  input.write("main.dll", "MZ");
  const PackFailure failure =
      pack_failure(options_for({"--input", input.path(), "--main", "main.dll", "--output",
                                empty.path("app.exe"), "--templates", empty.path(), "--console"}));
  EXPECT_EQ(failure.message,
            "couldn't read the template '" + empty.path(kConsoleTemplateName) +
                "': No such file or directory (--templates names the folder that holds the templates)");
}

TEST(TemplateReader, FindsEveryPointerIntoTheLauncherSection) {
  if (template_folder().empty()) GTEST_SKIP() << "no templates passed by the main build";
  for (const char* name : {kGuiTemplateName, kConsoleTemplateName}) {
    const LauncherTemplate image = read_launcher_template(template_folder() + "/" + name);
    // One pointer per symbol: the code reaches each field through its own .refptr slot.
    EXPECT_EQ(image.launcher_pointer_slots.size(), std::size(kSectionFields)) << name;
    EXPECT_EQ(section_name(image.launcher()), ".korvel");
  }
}

}  // namespace
