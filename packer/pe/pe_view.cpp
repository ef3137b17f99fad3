// The view's bounds checks, all in terms of stretch_at.
#include "pe/pe_view.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

std::optional<FileStretch> stretch_at(const PeHeaders& headers, uint64_t rva) {
  if (rva < headers.optional.SizeOfHeaders) return FileStretch{rva, headers.optional.SizeOfHeaders - rva, -1};
  for (size_t i = 0; i < headers.sections.size(); ++i) {
    const SectionHeader& section = headers.sections[i];
    const uint64_t memory = section.VirtualSize != 0 ? section.VirtualSize : section.SizeOfRawData;
    const uint64_t mapped = std::min<uint64_t>(memory, section.SizeOfRawData);
    if (rva >= section.VirtualAddress && rva < section.VirtualAddress + mapped) {
      const uint64_t into = rva - section.VirtualAddress;
      return FileStretch{section.PointerToRawData + into, mapped - into, static_cast<int>(i)};
    }
  }
  return std::nullopt;
}

ReadResult<PeView> PeView::read(const std::vector<unsigned char>& bytes) {
  const std::vector<unsigned char> head(bytes.begin(),
                                        bytes.begin() + std::min(bytes.size(), kPeHeadersReadSize));
  ReadResult<PeHeaders> headers = read_pe_headers(head, bytes.size());
  if (!headers.ok()) return headers.as_problem();
  return PeView(bytes, std::move(headers).value());
}

ReadResult<const unsigned char*> PeView::at(uint64_t rva, uint64_t count, const std::string& what) const {
  if (count == 0) return bytes_->data();  // nothing is read there, so any RVA will do
  const std::optional<FileStretch> stretch = stretch_at(headers_, rva);
  if (!stretch || stretch->available < count) {
    return ReadProblem{what + " at RVA " + hex(rva) + " (" + std::to_string(count) +
                       " bytes) lies outside the headers and the sections' data"};
  }
  return bytes_->data() + stretch->offset;
}

ReadResult<uint32_t> PeView::u32_at(uint64_t rva, const std::string& what) const {
  const ReadResult<const unsigned char*> bytes = at(rva, 4, what);
  if (!bytes.ok()) return bytes.as_problem();
  return load_u32(bytes.value());
}

ReadResult<uint64_t> PeView::u64_at(uint64_t rva, const std::string& what) const {
  const ReadResult<const unsigned char*> bytes = at(rva, 8, what);
  if (!bytes.ok()) return bytes.as_problem();
  return load_u64(bytes.value());
}

ReadResult<std::string> PeView::name_at(uint64_t rva, const std::string& what) const {
  const ReadResult<const unsigned char*> start = at(rva, 1, what);
  if (!start.ok()) return start.as_problem();
  const size_t limit = static_cast<size_t>(std::min(stretch_at(headers_, rva)->available, kMaxNameLength));
  const void* end = std::memchr(start.value(), 0, limit);
  if (end == nullptr) {
    return ReadProblem{what + " at RVA " + hex(rva) + " does not end within " + std::to_string(limit) +
                       " bytes of its section"};
  }
  const auto* first = reinterpret_cast<const char*>(start.value());
  return std::string(first, static_cast<const char*>(end));
}
