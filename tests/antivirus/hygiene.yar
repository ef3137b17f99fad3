// What virus scanners' heuristics take for the marks of a packed or tampered executable, one
// rule for each; an executable that korvel-pack wrote, signed or not, matches none of them.
import "pe"
import "math"

// A section of a name that neither mingw-w64's linker gives a launcher nor korvel-pack adds
// (".korvel"): packers' stubs name theirs (UPX0, .aspack, .MPRESS1, .vmp0, .themida, ...).
rule section_of_a_stranger
{
  condition:
    for any s in pe.sections : (
      not (s.name == ".text" or s.name == ".data" or s.name == ".rdata" or s.name == ".pdata" or
           s.name == ".xdata" or s.name == ".bss" or s.name == ".idata" or s.name == ".CRT" or
           s.name == ".tls" or s.name == ".rsrc" or s.name == ".reloc" or s.name == ".korvel"))
}

// UPX's own marks: its section names, its header magic and its banner.
rule packed_by_upx
{
  strings:
    $magic = "UPX!"
    $banner = "This file is packed with the UPX"
  condition:
    for any s in pe.sections : (s.name matches /^(\.?UPX[0-9]?|\.upx)$/) or
    $magic in (0 .. 0x1000) or $banner
}

// Code that looks compressed or encrypted: an executable section of near-random bytes.
rule code_that_is_packed
{
  condition:
    for any s in pe.sections : (
      s.characteristics & pe.SECTION_MEM_EXECUTE != 0 and s.raw_data_size > 0 and
      math.entropy(s.raw_data_offset, s.raw_data_size) > 7.2)
}

// A section that is both writable and executable, where a stub would unpack code.
rule writable_code
{
  condition:
    for any s in pe.sections : (
      s.characteristics & pe.SECTION_MEM_EXECUTE != 0 and s.characteristics & pe.SECTION_MEM_WRITE != 0)
}

// The entry point anywhere but in .text, as a stub appended to an image has it.
rule entry_point_outside_text
{
  condition:
    not for any s in pe.sections : (
      s.name == ".text" and pe.entry_point >= s.raw_data_offset and
      pe.entry_point < s.raw_data_offset + s.raw_data_size)
}

// The optional header's checksum is not the file's.
rule wrong_checksum
{
  condition:
    pe.checksum != pe.calculate_checksum()
}

// Bytes after the last section that are not the Authenticode certificate table: data the
// signature's hash would not cover in the same way.
rule overlay_that_is_no_signature
{
  condition:
    pe.overlay.size > 0 and
    not (pe.data_directories[pe.IMAGE_DIRECTORY_ENTRY_SECURITY].virtual_address == pe.overlay.offset and
         pe.data_directories[pe.IMAGE_DIRECTORY_ENTRY_SECURITY].size == pe.overlay.size)
}

// The payload not wholly inside the launcher's section, the image's last: the section starts with
// its marker "KORVEL\0\1" and holds the header page and the block of the length it records.
rule payload_outside_its_section
{
  condition:
    not for any i in (0 .. pe.number_of_sections - 1) : (
      pe.sections[i].name == ".korvel" and i == pe.number_of_sections - 1 and
      uint32(pe.sections[i].raw_data_offset) == 0x56524f4b and
      uint32(pe.sections[i].raw_data_offset + 4) == 0x01004c45 and
      uint32(pe.sections[i].raw_data_offset + 12) == 0 and
      0x1000 + uint32(pe.sections[i].raw_data_offset + 8) <= pe.sections[i].raw_data_size and
      0x1000 + uint32(pe.sections[i].raw_data_offset + 8) <= pe.sections[i].virtual_size)
}

// No version information, or one that does not name the file.
rule no_version_information
{
  condition:
    not for any r in pe.resources : (r.type == pe.RESOURCE_TYPE_VERSION) or
    not defined pe.version_info["OriginalFilename"] or not defined pe.version_info["FileVersion"]
}

// No application manifest.
rule no_manifest
{
  condition:
    not for any r in pe.resources : (r.type == pe.RESOURCE_TYPE_MANIFEST)
}
