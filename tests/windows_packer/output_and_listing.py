#!/usr/bin/env python3
"""korvel-pack.exe under wine writes what the Linux korvel-pack writes: on a console the progress
line and the summary, into a pipe the summary only, with --quiet nothing; and --list --json of
both packers, parsed back here, is the same object, holds what the pack was given and agrees with
the text of --list.

    output_and_listing.py KORVEL_PACK KORVEL_PACK_EXE EXAMPLE_FOLDER
"""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run.sh")
ARROW = "\u2192"


def fail(text):
    sys.exit(f"FAILED: {text}")


def run(command):
    result = subprocess.run(command, capture_output=True)
    return result.returncode, result.stdout.decode(), result.stderr.decode().replace("\r", "")


def main(korvel_pack, korvel_pack_exe, example):
    prefix = os.environ.get("KORVEL_WINEPREFIX", os.path.join(ROOT, ".deps", "wineprefix"))
    name = f"korvel-tests/listing-{os.getpid()}"
    work = os.path.join(prefix, "drive_c", name)
    windows_work = "C:\\" + name.replace("/", "\\")
    shutil.rmtree(work, ignore_errors=True)
    try:
        shutil.copytree(example, os.path.join(work, "app"))
        os.makedirs(os.path.join(work, "app", "logs"))
        icon = os.path.join(work, "app.ico")
        subprocess.run([sys.executable, os.path.join(ROOT, "tests", "e2e", "fixtures", "make_icon.py"), icon],
                       check=True)
        check(korvel_pack, korvel_pack_exe, work, windows_work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("both packers report and list alike")


def check(korvel_pack, korvel_pack_exe, work, windows_work):
    windows = [WINE_RUN, korvel_pack_exe]
    pack = ["--input", windows_work + "\\app", "--main", "example.dll", "--output", windows_work + "\\app.exe",
            "--level", "3", "--console", "--dpi-aware", "--version", "3.1.4", "--company", "K\u00f6rvel",
            "--icon", windows_work + "\\app.ico", "--exclude", "*.txt"]
    notice = "korvel-pack: empty folder 'logs' is not packed: an executable carries files only\n"
    summary = re.compile(f"korvel-pack: wrote {re.escape(windows_work)}\\\\app\\.exe: 1 file, "
                         f"[0-9.]+ kB {ARROW} [0-9.]+ kB \\([0-9.]+ %\\) in [0-9]+\\.[0-9] s\n")

    code, out, err = run(windows + pack)
    if code != 0 or out or not err.startswith(notice) or not summary.fullmatch(err[len(notice):]):
        fail(f"the pack into a pipe exited with {code} and wrote {out!r} and {err!r}")
    code, out, err = run(windows + pack + ["--quiet"])
    if (code, out, err) != (0, "", ""):
        fail(f"the quiet pack exited with {code} and wrote {out!r} and {err!r}")
    # On a console (script's pseudo-terminal), as wine's console shows it on the terminal: with
    # escape sequences of its own, and lines longer than its 80 columns wrapped.
    terminal = subprocess.run(["script", "-qec", shlex.join(windows + pack), "/dev/null"], capture_output=True)
    shown = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\r|\n", "", terminal.stdout.decode())
    if terminal.returncode != 0 or not re.search(r"korvel-pack: [0-9.]+ (bytes|kB)/[0-9.]+ kB read, ", shown):
        fail(f"no progress line on the console: {shown!r}")
    if not re.search(summary.pattern.rstrip("\n") + "$", shown):
        fail(f"no summary at the end on the console: {shown!r}")

    executable = os.path.join(work, "app.exe")
    code, text, err = run([korvel_pack, "--list", executable])
    code_json, listed_json, err_json = run([korvel_pack, "--list", executable, "--json"])
    if code or code_json or err or err_json:
        fail(f"--list failed: {err}{err_json}")
    listed = json.loads(listed_json)
    code, windows_json, err = run(windows + ["--list", windows_work + "\\app.exe", "--json"])
    if code or json.loads(windows_json) != listed:
        fail(f"the two packers list differently: {windows_json} {err}")

    expected = {
        "entries": [{"name": "example.dll", "size": os.path.getsize(os.path.join(work, "app", "example.dll"))}],
        "entry_count": 1,
        "directory_spec": "{TEMP}\\onefile_{PID}_{TIME_US}_{RANDOM}",
        "version": "3.1.4", "file_version": "3.1.4", "product_version": "3.1.4",
        "subsystem": "console",
        "main_program": {"name": "example.dll", "kind": "library"},
        "manifest": {"utf8": False, "dpi_aware": True, "require_admin": False},
        "icon_sizes": [{"width": 16, "height": 16}, {"width": 32, "height": 32}, {"width": 256, "height": 256}],
    }
    for key, value in expected.items():
        if listed.get(key) != value:
            fail(f"--list --json has {key} {listed.get(key)!r}, not {value!r}")
    version_info = listed["version_info"]
    if (version_info["file_version"], version_info["strings"].get("CompanyName"),
            version_info["strings"].get("OriginalFilename")) != ("3.1.4.0", "K\u00f6rvel", "app.exe"):
        fail(f"--list --json has the version information {version_info!r}")
    frame = listed["frame"]
    if listed["total_size"] != sum(e["size"] for e in listed["entries"]) or frame["checksum"] is not True:
        fail(f"--list --json has the total {listed['total_size']} and the frame {frame!r}")
    # The text says the same.
    for line in (f"{listed['entries'][0]['size']:14}  example.dll",
                 f"frame: {frame['size']} bytes, declared window {frame['window']} bytes, content checksum present",
                 "subsystem: console", "manifest options: --dpi-aware", "  CompanyName: K\u00f6rvel",
                 "icon: 16x16, 32x32, 256x256"):
        if line not in text.splitlines():
            fail(f"--list does not show {line!r}: {text}")


if __name__ == "__main__":
    main(*sys.argv[1:])
