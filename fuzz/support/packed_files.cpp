// Blocks and executables made for the block reader, and the decoding loop of --list and --extract.
#include "support/packed_files.h"

#include <zstd.h>

#include <cstring>

#include "image/block_reader.h"
#include "image/launcher_section.h"
#include "payload/block_layout.h"
#include "pe/pe_format.h"
#include "support/outcome.h"
#include "tool/command_line.h"
#include "tool/inspect.h"

namespace {

constexpr uint64_t kStreamLimit = uint64_t{64} << 20;
constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kHeadersSize = 0x200;  // DOS header, signature, COFF and optional headers, one section
constexpr uint32_t kPeOffset = 0x40;

// Ends the decoding of a long stream from inside the entry sink.
struct StreamLimitReached {};

void put(std::vector<unsigned char>& bytes, const std::vector<unsigned char>& part) {
  bytes.insert(bytes.end(), part.begin(), part.end());
}

std::u16string ascii_units(const char* text) { return std::u16string(text, text + std::strlen(text)); }

}  // namespace

std::vector<unsigned char> block_of_stream(const uint8_t* stream, size_t size) {
  std::vector<unsigned char> frame(ZSTD_compressBound(size));
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 1);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  const size_t frame_size = ZSTD_compress2(context, frame.data(), frame.size(), stream, size);
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(frame_size)) fault(std::string("zstd: ") + ZSTD_getErrorName(frame_size));
  frame.resize(frame_size);

  std::vector<unsigned char> block(kBlockMagic, kBlockMagic + kBlockHeaderSize);
  put(block, frame);
  block.resize(block.size() + kBlockPaddingSize, 0);
  unsigned char length[8];
  store_u64(length, block.size());  // the block's length minus the 8 bytes of this field
  block.insert(block.end(), length, length + sizeof length);
  return block;
}

std::vector<unsigned char> executable_around_block(const uint8_t* block, size_t size) {
  const uint32_t section_size = static_cast<uint32_t>(kHeaderPageSize + size);
  std::vector<unsigned char> image(kHeadersSize, 0);
  store_u16(image.data(), kImageDosSignature);
  store_u32(image.data() + kDosHeaderLfanewOffset, kPeOffset);
  store_u32(image.data() + kPeOffset, kImageNtSignature);

  CoffFileHeader coff{};
  coff.Machine = kImageFileMachineAmd64;
  coff.NumberOfSections = 1;
  coff.SizeOfOptionalHeader = kOptionalHeader64Size;
  encode_coff_file_header(coff, image.data() + kPeOffset + 4);

  OptionalHeader64 optional{};
  optional.Magic = kImageNtOptionalHdr64Magic;
  optional.SectionAlignment = kSectionAlignment;
  optional.FileAlignment = kFileAlignment;
  optional.SizeOfHeaders = kHeadersSize;
  optional.SizeOfImage = static_cast<uint32_t>(kSectionAlignment + align_up(section_size, kSectionAlignment));
  optional.NumberOfRvaAndSizes = kImageNumberOfDirectoryEntries;
  encode_optional_header(optional, image.data() + kPeOffset + 4 + kCoffFileHeaderSize);

  SectionHeader section{};
  std::memcpy(section.Name, kLauncherSectionName, std::strlen(kLauncherSectionName));
  section.VirtualSize = section_size;
  section.VirtualAddress = kSectionAlignment;
  section.SizeOfRawData = static_cast<uint32_t>(align_up(section_size, kFileAlignment));
  section.PointerToRawData = kHeadersSize;
  section.Characteristics = kImageScnCntInitializedData;
  encode_section_header(section, image.data() + kPeOffset + 4 + kCoffFileHeaderSize + kOptionalHeader64Size);

  const SectionTexts texts{ascii_units(kDefaultDirectorySpec), ascii_units(kDefaultVersion),
                           ascii_units(kDefaultVersion), ascii_units(kDefaultVersion)};
  put(image, encode_header_page(texts, size));
  image.insert(image.end(), block, block + size);
  image.resize(kHeadersSize + section.SizeOfRawData, 0);
  return image;
}

void inspect_packed_executable(const std::string& path) {
  PackedBlock block = open_packed_block(path);
  uint64_t stream_bytes = 0, expected = 0, received = 0;
  const auto count = [&](uint64_t bytes) {
    stream_bytes += bytes;
    if (stream_bytes > kStreamLimit) throw StreamLimitReached{};
  };
  try {
    decode_packed_block(block, EntrySink{[&](const std::u16string& name, uint64_t size) {
                                           count(2 * name.size() + 10);
                                           listed_entry_name(block, name);
                                           // A name that --list shows and --extract refuses is no
                                           // reason to stop reading the entries after it.
                                           read_or_refuse([&] { extracted_entry_name(block, name); });
                                           expected = size, received = 0;
                                         },
                                         [&](const unsigned char*, size_t bytes) {
                                           count(bytes);
                                           received += bytes;
                                           if (received > expected)
                                             fault("an entry got more content than its size");
                                         },
                                         [&] {
                                           if (received != expected) fault("an entry ended before its size");
                                         }});
  } catch (const StreamLimitReached&) {
  }
}
