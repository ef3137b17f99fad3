#!/usr/bin/env python3
"""The marks that virus scanners' heuristics weigh, kept by every executable korvel-pack writes: a
default pack, a cached pack and the default pack signed with osslsigncode match none of the rules
of hygiene.yar, and pefile finds each property on its own: the template's sections and no other,
the payload inside the launcher's section, the right checksum, no overlay but the certificate
table, version information that names the file, the manifest. The signature's hash covers the
payload: one byte changed there breaks it. Each rule is seen to fire on a copy of the default pack
broken in the way it describes, so that no rule passes for being unable to match.

    check_hygiene.py KORVEL_PACK TEMPLATES_DIR APPLICATION_DIR MAIN WORK_DIR
"""
import os
import random
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hygiene.yar")
MARKER = b"KORVEL\x00\x01"
BLOCK_OFFSET = 0x1000
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def rules_matched(path):
    """The names of the rules of hygiene.yar that the file matches."""
    return set(run("yara", RULES, path).split()[0::2])


def section_names(pe):
    return [s.Name.rstrip(b"\0").decode("ascii", "replace") for s in pe.sections]


def section(pe, name):
    return next(s for s in pe.sections if s.Name.rstrip(b"\0") == name.encode())


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def manifest_text(pe):
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
            data = kind.directory.entries[0].directory.entries[0].data.struct
            return pe.get_data(data.OffsetToData, data.Size).decode("utf-8")
    return ""


def property_faults(path, packed_name, template_sections, signed):
    """What pefile finds wrong with one executable packed as `packed_name`; empty when it keeps every
    property."""
    faults = []
    name = packed_name
    pe = pefile.PE(path)
    if section_names(pe) != template_sections:
        faults.append(f"sections {section_names(pe)}, the template has {template_sections}")
    if pe.OPTIONAL_HEADER.CheckSum != pe.generate_checksum():
        faults.append(f"checksum {pe.OPTIONAL_HEADER.CheckSum:#x}, the file's is {pe.generate_checksum():#x}")
    launcher = pe.sections[-1]
    start, size = launcher.PointerToRawData, launcher.SizeOfRawData
    block_length = int.from_bytes(pe.__data__[start + 8:start + 16], "little")
    if pe.__data__[start:start + 8] != MARKER or BLOCK_OFFSET + block_length > min(size, launcher.Misc_VirtualSize):
        faults.append("the payload is not inside the last section, the launcher's")
    security = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    after_sections = len(pe.__data__) - (start + size)
    if signed and (security.VirtualAddress != start + size or security.Size != after_sections):
        faults.append(f"{after_sections} bytes after the sections, the certificate table at "
                      f"{security.VirtualAddress:#x} holds {security.Size}")
    if not signed and (after_sections or security.Size):
        faults.append(f"{after_sections} bytes after the sections, a certificate table of {security.Size}")
    strings = version_strings(pe)
    expected = {"OriginalFilename": name, "InternalName": os.path.splitext(name)[0], "FileVersion": "1.0.0",
                "ProductVersion": "1.0.0"}
    if {k: strings.get(k) for k in expected} != expected:
        faults.append(f"version strings {strings}")
    try:
        manifest = ElementTree.fromstring(manifest_text(pe))
        level = manifest.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/"
                              f"{ASM_V3}requestedExecutionLevel")
        if level is None or level.get("level") != "asInvoker":
            faults.append("the manifest requests no execution level")
    except ElementTree.ParseError as error:
        faults.append(f"the manifest is no XML: {error}")
    return faults


def checksummed(pe):
    """The changed image as bytes, its checksum made right again."""
    pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum()
    return bytes(pe.write())


def changed(change):
    return lambda pe: (change(pe), checksummed(pe))[1]


def section_attribute(name, attribute, value):
    return lambda pe: setattr(section(pe, name), attribute, value(section(pe, name)))


def rename_section(old, new):
    return section_attribute(old, "Name", lambda _: new.encode().ljust(8, b"\0"))


def retype_resource(rt_name):
    def retype(pe):
        for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if kind.id == pefile.RESOURCE_TYPE[rt_name]:
                kind.struct.Name = 0x7F00  # a type that no reader looks for
    return retype


def randomize_text(pe):
    text = section(pe, ".text")
    pe.set_bytes_at_offset(text.PointerToRawData, random.Random(1).randbytes(text.SizeOfRawData))


def clear_marker(pe):
    pe.set_bytes_at_offset(pe.sections[-1].PointerToRawData, b"\0" * len(MARKER))


def lengthen_block(pe):
    launcher = pe.sections[-1]
    pe.set_qword_at_offset(launcher.PointerToRawData + 8, launcher.SizeOfRawData)


def upx_magic(pe):
    pe.set_bytes_at_offset(pe.sections[-1].get_file_offset() + pe.sections[-1].sizeof() + 8, b"UPX!")


def move_entry_point(pe):
    pe.OPTIONAL_HEADER.AddressOfEntryPoint = section(pe, ".rdata").VirtualAddress


def wrong_checksum(pe):
    pe.OPTIONAL_HEADER.CheckSum = pe.generate_checksum() ^ 1
    return bytes(pe.write())


# A copy of the default pack broken in one way (the function gives its bytes), and the rules that
# must then fire.
BROKEN = [
    ("a section renamed UPX0", changed(rename_section(".rdata", "UPX0")), {"section_of_a_stranger", "packed_by_upx"}),
    ("a section renamed .aspack", changed(rename_section(".rdata", ".aspack")), {"section_of_a_stranger"}),
    ("UPX's magic after the section table", changed(upx_magic), {"packed_by_upx"}),
    ("code overwritten with noise", changed(randomize_text), {"code_that_is_packed"}),
    ("writable code", changed(section_attribute(".text", "Characteristics", lambda s: s.Characteristics | 0x80000000)),
     {"writable_code"}),
    ("the entry point in .rdata", changed(move_entry_point), {"entry_point_outside_text"}),
    ("the launcher section's marker cleared", changed(clear_marker), {"payload_outside_its_section"}),
    ("a block longer than the section", changed(lengthen_block), {"payload_outside_its_section"}),
    ("no version resource", changed(retype_resource("RT_VERSION")), {"no_version_information"}),
    ("no manifest", changed(retype_resource("RT_MANIFEST")), {"no_manifest"}),
    ("a wrong checksum", wrong_checksum, {"wrong_checksum"}),
    ("bytes appended", lambda pe: checksummed(pe) + b"appended", {"overlay_that_is_no_signature", "wrong_checksum"}),
]


def broken_copies_fire(default, work):
    faults = []
    path = os.path.join(work, "broken.exe")
    for what, breaking, rules in BROKEN:
        with open(path, "wb") as broken:
            broken.write(breaking(pefile.PE(default)))
        matched = rules_matched(path)
        if matched != rules:
            faults.append(f"{what}: rules {sorted(matched)}, expected {sorted(rules)}")
    return faults


def digests(path):
    """The message digest that the signature holds and the one osslsigncode computes."""
    verified = subprocess.run(["osslsigncode", "verify", "-in", path], capture_output=True, text=True).stdout
    found = [re.search(rf"^{kind} message digest *: *(\S+) *$", verified, re.MULTILINE)
             for kind in ("Current", "Calculated")]
    return tuple(match.group(1) if match else "" for match in found)


def signature_faults(signed, work):
    faults = []
    current, calculated = digests(signed)
    if not current or current != calculated:
        faults.append(f"the signed pack's digests differ: {current!r} / {calculated!r}")
    pe = pefile.PE(signed)
    launcher = pe.sections[-1]
    middle = launcher.PointerToRawData + BLOCK_OFFSET + 100
    pe.close()
    with open(signed, "rb") as original:
        content = bytearray(original.read())
    content[middle] ^= 0xFF
    tampered = os.path.join(work, "tampered.exe")
    with open(tampered, "wb") as out:
        out.write(content)
    current, calculated = digests(tampered)
    if not current or current == calculated:
        faults.append("a byte of the payload changed after signing leaves the digest unchanged")
    return faults


def main():
    pack, templates, application, main_name, work = sys.argv[1:6]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    default, cached, signed = (os.path.join(work, name) for name in ("default.exe", "cached.exe", "signed.exe"))
    run(pack, "--input", application, "--main", main_name, "--output", default, "--quiet")
    run(pack, "--input", application, "--main", main_name, "--output", cached, "--cache", "--quiet")
    key, certificate = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Korvel hygiene test", "-days", "1",
        "-keyout", key, "-out", certificate)
    run("osslsigncode", "sign", "-certs", certificate, "-key", key, "-n", "default", "-in", default, "-out", signed)
    template_sections = section_names(pefile.PE(os.path.join(templates, "launcher-gui.exe")))

    faults = []
    for path, packed_name, is_signed in ((default, "default.exe", False), (cached, "cached.exe", False),
                                         (signed, "default.exe", True)):
        name = os.path.basename(path)
        matched = rules_matched(path)
        if matched:
            faults.append(f"{name} matches {sorted(matched)}")
        faults += [f"{name}: {fault}" for fault in property_faults(path, packed_name, template_sections, is_signed)]
    faults += signature_faults(signed, work)
    faults += broken_copies_fire(default, work)
    if faults:
        sys.exit("FAILED:\n  " + "\n  ".join(faults))
    print(f"a default, a cached and a signed pack keep every mark; {len(BROKEN)} broken copies fire their rules")


if __name__ == "__main__":
    main()
