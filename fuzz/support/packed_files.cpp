// Blocks and executables made for the block reader, and the decoding loop of --list and --extract.
#include "support/packed_files.h"

#include <algorithm>
#include <cstring>

#include "image/block_reader.h"
#include "contract/block_layout.h"
#include "pe/pe_format.h"
#include "support/outcome.h"
#include "tool/command_line.h"
#include "tool/inspect.h"

namespace {

// Bounds the decoded stream at 64 MiB, since a small compressed frame can unfold into far more and
// hold up the fuzzer.
constexpr uint64_t kStreamLimit = uint64_t{64} << 20;
constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
// These take 64 + 4 + 20 + 240 + 3 * 40 = 448 bytes, which fits in 512. A fourth section header
// still fits, a fifth does not.
constexpr uint32_t kHeadersSize = 0x200;  // DOS header, signature, COFF and optional headers, 3 sections
// Far beyond any real resource section's place, and with room above it for the image's size.
constexpr uint32_t kHighestResourcePage = 0x10000000;
constexpr uint32_t kImageScnCntUninitializedData = 0x00000080;
constexpr uint32_t kPeOffset = 0x40;
// zstd's largest block, and the window descriptor of a window that size (2^17 bytes).
constexpr size_t kRawBlockSize = size_t{128} << 10;
// The upper five bits hold the exponent above 2^10 and the lower three a fraction, here zero: 7 <<
// 3 is 0x38.
constexpr unsigned char kRawBlockWindowDescriptor = (17 - 10) << 3;

// Ends the decoding of a long stream from inside the entry sink.
struct StreamLimitReached {};

std::u16string ascii_units(const char* text) { return std::u16string(text, text + std::strlen(text)); }

}  // namespace

// Wraps the stream in a zstd frame of raw blocks, so its bytes reach the decoder unchanged and no
// compressor is needed. The frame is followed by zero padding and the length field.
std::vector<unsigned char> block_of_stream(const uint8_t* stream, size_t size) {
  std::vector<unsigned char> block(kBlockMagic, kBlockMagic + kBlockHeaderSize);
  // The frame header: magic number, a descriptor with no optional fields and the window.
  block.insert(block.end(), {0x28, 0xB5, 0x2F, 0xFD, 0x00, kRawBlockWindowDescriptor});
  // The test for the last block comes after the writing, so an empty stream still gets one block,
  // of size zero and marked last. A stream of 200000 bytes becomes blocks of 131072 and 68928.
  for (size_t at = 0;;) {
    const size_t count = std::min(size - at, kRawBlockSize);
    const bool last = at + count == size;
    // The size sits above three bits of type and last flag, stored in three little-endian bytes: a
    // last block of 2 bytes gives 2 << 3 | 1 = 0x11, written as 11 00 00.
    const uint32_t header = static_cast<uint32_t>(count << 3) | (last ? 1 : 0);  // block type 0: raw
    block.insert(block.end(), {static_cast<unsigned char>(header), static_cast<unsigned char>(header >> 8),
                               static_cast<unsigned char>(header >> 16)});
    block.insert(block.end(), stream + at, stream + at + count);
    at += count;
    if (last) break;
  }
  block.resize(block.size() + kBlockPaddingSize, 0);
  unsigned char length[8];
  // Taken before the field is appended, so the field does not count itself.
  store_u64(length, block.size());  // the block's length minus the 8 bytes of this field
  block.insert(block.end(), length, length + sizeof length);
  return block;
}

SectionTexts default_section_texts() {
  return SectionTexts{ascii_units(kDefaultDirectorySpec), ascii_units(kDefaultVersion),
                      ascii_units(kDefaultVersion), ascii_units(kDefaultVersion)};
}

// Lays the sections out in address order, optionally .bss and .rsrc, then the launcher's section
// with the block. The headers are written afterwards, because they need the final section count
// and image size.
std::vector<unsigned char> executable_around_block(const uint8_t* block, size_t size,
                                                   const ResourceDirectory* resources) {
  std::vector<SectionHeader> sections;
  std::vector<unsigned char> raw;  // the sections' raw data, from kHeadersSize on
  uint32_t next_address = kSectionAlignment;
  const auto add_section = [&](const char* name, uint32_t virtual_size, const unsigned char* bytes,
                               size_t count, uint32_t characteristics) {
    SectionHeader section{};
    std::memcpy(section.Name, name, std::strlen(name));
    section.VirtualSize = virtual_size;
    section.VirtualAddress = next_address;
    section.SizeOfRawData = static_cast<uint32_t>(align_up(count, kFileAlignment));
    // A section without data gets offset zero and takes no room in the file. For the others, raw
    // is padded to the file alignment after each section, so its size gives the next aligned
    // offset.
    section.PointerToRawData = count == 0 ? 0 : static_cast<uint32_t>(kHeadersSize + raw.size());
    section.Characteristics = characteristics;
    raw.insert(raw.end(), bytes, bytes + count);
    raw.resize(raw.size() + (section.SizeOfRawData - count), 0);
    // Rounding up to whole pages keeps the next section from overlapping this one: a virtual size
    // of 0x1001 moves the address on by 0x2000.
    next_address = static_cast<uint32_t>(next_address + align_up(virtual_size, kSectionAlignment));
    sections.push_back(section);
  };

  OptionalHeader64 optional{};
  if (resources) {
    // The directory lies at its RVA's offset into its page; pages below it are a section of no data.
    const uint32_t page = std::clamp<uint32_t>(resources->rva & ~(kSectionAlignment - 1), kSectionAlignment,
                                               kHighestResourcePage);
    // For an RVA of 0x3010 the page is 0x3000, .bss spans 0x1000 to 0x3000, and .rsrc begins with
    // 0x10 zero bytes before the directory. An RVA in the first two pages needs no .bss.
    if (page > next_address)
      add_section(".bss", page - next_address, nullptr, 0, kImageScnCntUninitializedData);
    const size_t into_page = resources->rva & (kSectionAlignment - 1);
    std::vector<unsigned char> section(into_page, 0);
    section.insert(section.end(), resources->bytes, resources->bytes + resources->size);
    // At least one byte of virtual size, even for an empty directory; with zero the address would
    // not advance and the launcher's section would start at the same place.
    add_section(".rsrc", static_cast<uint32_t>(std::max<size_t>(section.size(), 1)), section.data(),
                section.size(), kImageScnCntInitializedData);
    optional.DataDirectory[kImageDirectoryEntryResource] = {static_cast<uint32_t>(page + into_page),
                                                            static_cast<uint32_t>(resources->size)};
  }
  // The header page is told the block's size, and the block is then appended directly behind it in
  // the same section.
  std::vector<unsigned char> launcher =
      encode_header_page(default_section_texts(), HeaderSettings{}, WrittenBlock(size));
  launcher.insert(launcher.end(), block, block + size);
  add_section(kLauncherSectionName, static_cast<uint32_t>(launcher.size()), launcher.data(), launcher.size(),
              kImageScnCntInitializedData);

  std::vector<unsigned char> image(kHeadersSize, 0);
  store_u16(image.data(), kImageDosSignature);
  store_u32(image.data() + kDosHeaderLfanewOffset, kPeOffset);
  store_u32(image.data() + kPeOffset, kImageNtSignature);
  CoffFileHeader coff{};
  coff.Machine = kImageFileMachineAmd64;
  coff.NumberOfSections = static_cast<uint16_t>(sections.size());
  coff.SizeOfOptionalHeader = kOptionalHeader64Size;
  encode_coff_file_header(coff, image.data() + kPeOffset + 4);
  optional.Magic = kImageNtOptionalHdr64Magic;
  optional.SectionAlignment = kSectionAlignment;
  optional.FileAlignment = kFileAlignment;
  optional.SizeOfHeaders = kHeadersSize;
  // By now next_address is the page-aligned end of the last section, which is the image's size in
  // memory.
  optional.SizeOfImage = next_address;
  optional.NumberOfRvaAndSizes = kImageNumberOfDirectoryEntries;
  encode_optional_header(optional, image.data() + kPeOffset + 4 + kCoffFileHeaderSize);
  unsigned char* table = image.data() + kPeOffset + 4 + kCoffFileHeaderSize + kOptionalHeader64Size;
  for (const SectionHeader& section : sections) {
    encode_section_header(section, table);
    table += kSectionHeaderSize;
  }
  image.insert(image.end(), raw.begin(), raw.end());
  return image;
}

// Decodes the block as a listing and an extraction would, but writes nothing. A PackFailure passes
// on to the caller, while a stream that reaches the limit counts as inspected.
void inspect_packed_executable(const std::string& path) {
  PackedBlock block = open_packed_block(path);
  uint64_t stream_bytes = 0, expected = 0, received = 0;
  const auto count = [&](uint64_t bytes) {
    stream_bytes += bytes;
    if (stream_bytes > kStreamLimit) throw StreamLimitReached{};
  };
  try {
    decode_packed_block(block, EntrySink{[&](const std::u16string& name, uint64_t size) {
                                           // Names are charged too, two bytes a unit plus a fixed
                                           // 10, so a stream of countless empty entries also
                                           // reaches the limit. A name of 7 units costs 24.
                                           count(2 * name.size() + 10);
                                           // Not wrapped like the extraction check below: a
                                           // refusal here ends the whole inspection.
                                           listed_entry_name(block, name);
                                           // A name that --list shows and --extract refuses is no
                                           // reason to stop reading the entries after it.
                                           read_or_refuse([&] { extracted_entry_name(block, name); });
                                           // Starts the tally for this entry; the content callback
                                           // adds to it and the end callback compares it.
                                           expected = size, received = 0;
                                         },
                                         [&](const unsigned char*, size_t bytes) {
                                           count(bytes);
                                           received += bytes;
                                           // Checked on every piece, so an excess shows up at once
                                           // and not only when the entry ends.
                                           if (received > expected)
                                             fault("an entry got more content than its size");
                                         },
                                         [&] {
                                           // More than the size was ruled out above, so this
                                           // catches too little: an entry of size 5 that ends
                                           // after 3 bytes.
                                           if (received != expected) fault("an entry ended before its size");
                                         }});
  } catch (const StreamLimitReached&) {
  }
}
