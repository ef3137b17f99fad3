// The one rule from an RVA to a file offset, which every reader of an image's tables goes through,
// and the export forwarders read through it, against objdump on a real DLL.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "pe/pe_directories.h"
#include "pe/pe_view.h"
#include "test_dlls.h"
#include "test_folder.h"
#include "test_images.h"

namespace {

// Headers of 0x400 bytes and one section at RVA 0x1000 whose raw data of 0x200 bytes lies at 0x400.
PeHeaders one_section(uint32_t virtual_size) {
  PeHeaders headers;
  headers.optional.SizeOfHeaders = 0x400;
  SectionHeader section{};
  section.VirtualAddress = 0x1000;
  section.VirtualSize = virtual_size;
  section.SizeOfRawData = 0x200;
  section.PointerToRawData = 0x400;
  headers.sections.push_back(section);
  return headers;
}

TEST(RvaRule, TheHeadersAndEachSectionsDataInTheFileAsFarAsItsMemoryReaches) {
  const struct {
    const char* what;
    uint32_t virtual_size;
    uint64_t rva;
    bool found;
    uint64_t offset, available;
    int section;
  } cases[] = {
      {"in the headers", 0x100, 0x10, true, 0x10, 0x3F0, -1},
      {"the headers' last byte", 0x100, 0x3FF, true, 0x3FF, 1, -1},
      {"between the headers and the section", 0x100, 0x400, false, 0, 0, 0},
      {"a section's first byte", 0x100, 0x1000, true, 0x400, 0x100, 0},
      {"its memory shorter than its data: the last byte in memory", 0x100, 0x10FF, true, 0x4FF, 1, 0},
      {"its memory shorter than its data: just past it", 0x100, 0x1100, false, 0, 0, 0},
      {"its memory longer than its data: the last byte in the file", 0x800, 0x11FF, true, 0x5FF, 1, 0},
      {"its memory longer than its data: zeros the file does not hold", 0x800, 0x1200, false, 0, 0, 0},
      {"VirtualSize 0 takes the raw size", 0, 0x11FF, true, 0x5FF, 1, 0},
      {"VirtualSize 0 takes the raw size: just past it", 0, 0x1200, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<FileStretch> stretch = stretch_at(one_section(c.virtual_size), c.rva);
    ASSERT_EQ(stretch.has_value(), c.found) << c.what;
    if (!stretch) continue;
    EXPECT_EQ(stretch->offset, c.offset) << c.what;
    EXPECT_EQ(stretch->available, c.available) << c.what;
    EXPECT_EQ(stretch->section, c.section) << c.what;
  }
}

// objdump lists each forwarder of wine's kernel32.dll as "[index] +base[ordinal] rva Forwarder RVA -- text".
TEST(ExportForwarders, AgreeWithObjdumpOnARealDll) {
  const std::string path = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/kernel32.dll";
  if (std::string(KORVEL_TEST_OBJDUMP).empty() || !std::filesystem::exists(path))
    GTEST_SKIP() << "no objdump or no wine kernel32.dll";
  const std::string content = read_file(path);
  const std::vector<unsigned char> bytes(content.begin(), content.end());
  const ReadResult<ExportForwarders> read = read_export_forwarders(PeView::read(bytes).value());
  ASSERT_TRUE(read.ok()) << read.problem();
  std::string ours;
  for (const auto& [ordinal, forwarder] : read.value().by_ordinal) {
    const ImportedFunction& function = forwarder.function;
    ours += std::to_string(ordinal) + " " + forwarder.dll + "." +
            (function.name.empty() ? "#" + std::to_string(function.ordinal) : function.name) + "\n";
  }
  const ProgramRun objdump = run_program(KORVEL_TEST_OBJDUMP, {"-p", path});
  ASSERT_EQ(objdump.exit_code, 0) << objdump.output;
  const std::regex line(R"(\+base\[ *(\d+)\] [0-9a-f]+ Forwarder RVA -- (\S+))");
  std::string theirs;
  for (std::sregex_iterator at(objdump.output.begin(), objdump.output.end(), line), end; at != end; ++at)
    theirs += (*at)[1].str() + " " + (*at)[2].str() + "\n";
  EXPECT_NE(theirs, "");
  EXPECT_EQ(ours, theirs);
  // Each forwarder that has a name is found by it, as an import by name binds it.
  const ExportForwarder* by_name = read.value().find(ImportedFunction{"AcquireSRWLockExclusive", 0});
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name->dll + "." + by_name->function.name, "NTDLL.RtlAcquireSRWLockExclusive");
}

// A table of no entries is not looked at, wherever its RVA points, as the loader does not look.
TEST(ExportForwarders, EmptyTablesAnywhereAreNotRead) {
  const std::string content = windows_image(TestImage{});
  std::vector<unsigned char> bytes(content.begin(), content.end());
  const uint32_t directory =
      load_u32(bytes.data() + 0x44 + kCoffFileHeaderSize + 112 + 8 * kImageDirectoryEntryExport);
  unsigned char* exports = bytes.data() + 0x200 + (directory - 0x1000);
  store_u32(exports + 20, 0);  // NumberOfFunctions
  store_u32(exports + 24, 0);  // NumberOfNames
  for (const size_t table : {28, 32, 36}) store_u32(exports + table, 0x7FFF0000);
  const PeView image = PeView::read(bytes).value();
  const ReadResult<ExportForwarders> forwarders = read_export_forwarders(image);
  ASSERT_TRUE(forwarders.ok()) << forwarders.problem();
  EXPECT_TRUE(forwarders.value().by_ordinal.empty());
  const ReadResult<bool> exported = exports_function(image, "run_code");
  ASSERT_TRUE(exported.ok()) << exported.problem();
  EXPECT_FALSE(exported.value());
}

}  // namespace
