#!/usr/bin/env python3
"""Reads a Debian machine-readable copyright file (DEP-5) as dpkg's tools read control-style
files and checks what they rely on: the header's Format, a Copyright and a License in every
Files paragraph, a standalone paragraph with the text of every licence named there, and that
text the same as in the licence files shipped beside it (LICENSE, THIRD-PARTY-NOTICES).
Usage: check_debian_copyright.py COPYRIGHT LICENSE_FILE..."""
import re
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def paragraphs(text):
    """The paragraphs as {field: value}; continuation lines joined with "\n", " ." as ""."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields, name = {}, None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t"):
                if name is None:
                    sys.exit(f"continuation line without a field: {line!r}")
                fields[name] += "\n" + ("" if line.strip() == "." else line[1:])
            else:
                name, colon, value = line.partition(":")
                if not colon or name in fields:
                    sys.exit(f"not a new field: {line!r}")
                fields[name] = value.strip()
        result.append(fields)
    return result


def main(copyright_path, *licence_paths):
    header, *rest = paragraphs(open(copyright_path, encoding="utf-8").read())
    if header.get("Format") != FORMAT:
        sys.exit(f"header Format is {header.get('Format')!r}")
    files = [p for p in rest if "Files" in p]
    texts = dict(p["License"].split("\n", 1) for p in rest if "Files" not in p)
    if not files or files[0]["Files"] != "*":
        sys.exit("the first Files paragraph is not Files: *")
    shipped = "\n".join(open(p, encoding="utf-8").read() for p in licence_paths)
    for paragraph in files:
        if not paragraph.get("Copyright") or not paragraph.get("License"):
            sys.exit(f"Files: {paragraph['Files']} lacks Copyright or License")
        name = paragraph["License"]
        if not texts.get(name):
            sys.exit(f"no text for licence {name!r}")
        if texts[name] not in shipped:
            sys.exit(f"the text of {name!r} differs from the shipped licence files")
    print(f"{len(files)} Files paragraphs, licences {', '.join(sorted(texts))}")


if __name__ == "__main__":
    main(*sys.argv[1:])
