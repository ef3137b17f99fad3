// Classification of the main program by the few header fields that tell an executable from a
// library: signatures, Characteristics, Machine, Magic and Subsystem.
#include "pe/main_program.h"

#include <algorithm>
#include <vector>

#include "base/failure.h"
#include "pe/pe_format.h"
#include "pe/pe_headers.h"
#include "system/host_system.h"

namespace {

// The file's first bytes, as much as the PE headers may need; empty when it cannot be read.
std::vector<unsigned char> read_head(const std::string& path) {
  HostFile file;
  int error = 0;
  uint64_t size = 0;
  if (!file.open_for_reading(path, &error) || !file.size(&size, &error)) return {};
  std::vector<unsigned char> head(static_cast<size_t>(std::min<uint64_t>(size, kPeHeadersReadSize)));
  if (!file.read_at(0, head.data(), head.size(), &error)) return {};
  return head;
}

}  // namespace

MainProgram classify_main_program(const std::string& path, const std::string& name) {
  const std::vector<unsigned char> head = read_head(path);
  if (head.size() < kDosHeaderLfanewOffset + 4 || load_u16(head.data()) != kImageDosSignature) return {};
  const uint64_t pe_offset = load_u32(head.data() + kDosHeaderLfanewOffset);
  const uint64_t optional_offset = pe_offset + 4 + kCoffFileHeaderSize;
  if (optional_offset + kOptionalHeaderSubsystemOffset + 2 > head.size() ||
      load_u32(head.data() + pe_offset) != kImageNtSignature) {
    return {};
  }
  const CoffFileHeader coff = decode_coff_file_header(head.data() + pe_offset + 4);
  if (coff.Characteristics & kImageFileDll) return {};

  const uint16_t magic = load_u16(head.data() + optional_offset);
  if (magic == kImageNtOptionalHdr32Magic) fail_main_program_32_bit(name);
  if (coff.Machine != kImageFileMachineAmd64 || magic != kImageNtOptionalHdr64Magic)
    fail_main_program_not_x86_64(name, hex(coff.Machine), hex(magic));
  const uint16_t subsystem = load_u16(head.data() + optional_offset + kOptionalHeaderSubsystemOffset);
  if (subsystem != kImageSubsystemWindowsGui && subsystem != kImageSubsystemWindowsCui)
    fail_main_program_subsystem(name, subsystem);
  return MainProgram{MainProgramKind::executable, subsystem == kImageSubsystemWindowsCui};
}
