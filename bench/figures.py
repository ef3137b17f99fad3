"""The figures of a bench run, the targets they are held against, and the summary text.

Every figure uses medians of interleaved runs (minimums are shown beside them). Phase
times come from the measure wrapper (started, ended) and the main library (run_code
entered and returned, the child's creation time), all in the same system clock.
"""
import statistics

MIB = 1 << 20
TICKS_PER_SECOND = 10_000_000


def declared_window(frame):
    """Window size from a zstd frame header (RFC 8878 3.1.1.1): a single-segment frame
    has no window descriptor and its window is the content size, which this producer never
    writes, so that case reads as 0."""
    descriptor = frame[4]
    if descriptor & 0x20:
        return 0
    window_descriptor = frame[5]
    base = 1 << (10 + (window_descriptor >> 3))
    return base + (base >> 3) * (window_descriptor & 7)


def _stats(values):
    return min(values), statistics.median(values)


def _phase(records, begin, end):
    return [(r[end] - r[begin]) / TICKS_PER_SECOND for r in records]


def _median(values):
    return statistics.median(values)


def _target(lines, name, value_text, passed, target_text):
    lines.append(f"  {'PASS' if passed else 'MISS'}  {name:<44} {value_text:>18}   target {target_text}")


def summarise(raw):
    lines = []
    add = lines.append
    whole = raw["whole_runs"]
    phases = raw["phases"]

    add("Reference application:  " + raw["reference"])
    add("Near-empty application: " + raw["near_empty"])
    add(f"Machine: {raw['cores']} cores; all runs under wine with one persistent wine server")
    add("")
    add(f"{'Whole runs (wall time, hyperfine)':<52}{'runs':>5}{'min ms':>10}{'median ms':>11}")
    labels = {
        "launcher_reference": "packed launcher, reference application",
        "launcher_near_empty": "packed launcher, near-empty application",
        "zstd_decompress": "zstd.exe -d of the launcher's frame",
        "trivial_console": "trivial executable (console)",
        "trivial_gui": "trivial executable (GUI)",
        "nsis_lzma_solid": "NSIS portable, solid LZMA",
        "nsis_zlib": "NSIS portable, zlib",
    }
    for key, label in labels.items():
        low, mid = _stats(whole[key])
        failed = raw["failed_runs"][key]
        note = f"   ({failed} failed run{'s' if failed != 1 else ''} left out)" if failed else ""
        add(f"  {label:<50}{len(whole[key]):>5}{low * 1e3:>10.1f}{mid * 1e3:>11.1f}{note}")

    add("")
    add(f"{'Phases (measure wrapper; times inside wine)':<52}{'runs':>5}{'min ms':>10}{'median ms':>11}")
    phase_rows = [
        ("start to run_code", "started", "run_code_entered"),
        ("child creation to run_code", "child_created", "run_code_entered"),
        ("start to child creation", "started", "child_created"),
        ("run_code return to parent end", "run_code_returned", "ended"),
    ]
    medians = {}
    for label, begin, end in phase_rows:
        for app in ("reference", "near_empty"):
            values = _phase(phases[app], begin, end)
            low, mid = _stats(values)
            medians[(begin, end, app)] = mid
            add(f"  {label + ', ' + app.replace('_', '-'):<50}{len(values):>5}{low * 1e3:>10.1f}{mid * 1e3:>11.1f}")

    add("  (under wine a child started within about 100 ms of its parent's own start waits longer in")
    add("   the system's process start-up; the near-empty parent is that quick, the reference one is not)")

    unpack = medians[("started", "run_code_entered", "reference")] - medians[("started", "run_code_entered", "near_empty")]
    zstd_cost = _median(whole["zstd_decompress"]) - _median(whole["trivial_console"])
    startup_ratio = unpack / zstd_cost
    exit_cost = (medians[("run_code_returned", "ended", "reference")]
                 - medians[("run_code_returned", "ended", "near_empty")])
    child_ref = medians[("child_created", "run_code_entered", "reference")]
    child_empty = medians[("child_created", "run_code_entered", "near_empty")]
    launcher_whole = _median(whole["launcher_reference"])
    speedup_lzma = _median(whole["nsis_lzma_solid"]) / launcher_whole
    speedup_zlib = _median(whole["nsis_zlib"]) / launcher_whole

    add("")
    add("Memory (MiB; parent polled every ms while it runs, child read in run_code;")
    add("        'private' is resident anonymous memory, less that of a GUI process which only loaded")
    add("        the shell's libraries, as a parent does; a child that skips them can come out below it)")
    base_private = _median([r["baseline_private"] for r in raw["memory_baseline"]])
    base_ws = _median([r["baseline_peak_working_set"] for r in raw["memory_baseline"]])
    memory_ok = {}
    add(f"  {'':<24}{'window':>10}{'parent private':>16}{'parent peak WS':>16}{'child private':>15}{'child peak WS':>15}")
    for app in ("reference", "near_empty"):
        records = raw["memory"][app]
        window = raw["blocks"][app]["window"]
        parent_private = _median([r["parent_peak_private"] for r in records]) - base_private
        parent_ws = _median([r["parent_peak_working_set"] for r in records]) - base_ws
        child_private = _median([r["child_private"] for r in records]) - base_private
        child_ws = _median([r["child_peak_working_set"] for r in records]) - base_ws
        memory_ok[app] = (parent_private, window)
        add(f"  {app.replace('_', '-'):<24}{window / MIB:>10.3f}{parent_private / MIB:>16.1f}{parent_ws / MIB:>16.1f}"
            f"{child_private / MIB:>15.1f}{child_ws / MIB:>15.1f}")
    add("  (peak WS also counts the executable's mapped pages, the compressed data among them)")

    checksum = raw["checksum"]
    add("")
    add(f"Content checksum: verifying it adds {checksum['verified_ms'] - checksum['ignored_ms']:.1f} ms to decoding the "
        f"reference frame ({checksum['verified_ms']:.1f} ms against {checksum['ignored_ms']:.1f} ms, fastest of each)")

    add("")
    add(f"{'Packing the reference application (korvel-pack, to .exe)':<58}{'seconds':>9}{'bytes':>14}{'vs NSIS LZMA':>14}")
    nsis_lzma_bytes = raw["nsis"]["lzma_solid"]["exe_bytes"]
    default_row = None
    for row in raw["pack_sweep"]:
        seconds = _median(row["seconds"])
        label = f"level {row['level']}, {row['threads']} thread{'s' if row['threads'] > 1 else ''}"
        if row["level"] == raw["default_level"] and row["threads"] == raw["cores"]:
            default_row = row
            label += f" (default, median of {len(row['seconds'])})"
        add(f"  {label:<56}{seconds:>9.1f}{row['exe_bytes']:>14,}{(row['exe_bytes'] / nsis_lzma_bytes - 1) * 100:>+13.1f}%")
    for variant, info in raw["nsis"].items():
        add(f"  {'makensis, ' + variant.replace('_', ' '):<56}{info['seconds']:>9.1f}{info['exe_bytes']:>14,}")
    add(f"  frame of the reference application: {raw['blocks']['reference']['frame_bytes']:,} bytes; "
        f"near-empty launcher executable: {raw['launcher_exe_bytes']['launcher_near_empty']:,} bytes")

    add("")
    add(f"{'Pack cost beyond compression (default level and threads)':<52}{'runs':>5}{'block s':>10}"
        f"{'exe s':>9}{'extra s':>9}{'peak MiB':>10}")
    extra_costs = {}
    for app, rows in raw["pack_costs"].items():
        block, executable = _median(rows["block"]), _median(rows["executable"])
        peak = max(rows["executable_peak_bytes"])
        extra_costs[app] = executable - block
        add(f"  {app.replace('_', '-'):<50}{len(rows['block']):>5}{block:>10.2f}{executable:>9.2f}"
            f"{executable - block:>+9.2f}{peak / MIB:>10.0f}")
    add("  (block: --block-output, compression only; exe: the whole executable from a template;")
    add("   before the templates the executable was linked with the mingw compiler after compressing,")
    add("   which added about 0.3 s to the reference application and 60 ms to the near-empty one on")
    add("   the 16-core machine that the figures of the change were taken on)")

    add("")
    add("Targets")
    total_failed = sum(raw["failed_runs"].values()) + raw.get("failed_measured_runs", 0)
    _target(lines, "every timed run ends with exit code 0", f"{total_failed} failed", total_failed == 0, "0 failed")
    _target(lines, "start-up ratio (unpack / zstd.exe decode)", f"{startup_ratio:.3f}", startup_ratio <= 1.05, "<= 1.05")
    add(f"        unpack = start-to-run_code, reference minus near-empty = {unpack * 1e3:.1f} ms;"
        f" zstd.exe minus trivial = {zstd_cost * 1e3:.1f} ms")
    _target(lines, "exit cost (return to parent end, ref - empty)", f"{exit_cost * 1e3:.1f} ms",
            exit_cost <= 0.25 * unpack, f"<= 0.25 x unpack = {0.25 * unpack * 1e3:.1f} ms")
    _target(lines, "whole run vs NSIS solid LZMA", f"{speedup_lzma:.2f}x faster", speedup_lzma >= 6, ">= 6x")
    _target(lines, "whole run vs NSIS zlib", f"{speedup_zlib:.2f}x faster", speedup_zlib >= 2.5, ">= 2.5x")
    child_change = child_ref / child_empty - 1
    _target(lines, "child start-up, reference vs near-empty", f"{child_change * 100:+.1f}%", child_change <= 0.05,
            "within +5%")
    if default_row is not None:
        pack_seconds = _median(default_row["seconds"])
        _target(lines, f"pack time, default level, {raw['cores']} cores", f"{pack_seconds:.1f} s", pack_seconds <= 10,
                "<= 10 s on 16 cores")
        size_change = default_row["exe_bytes"] / nsis_lzma_bytes - 1
        _target(lines, "packed size vs NSIS solid LZMA executable", f"{size_change * 100:+.1f}%", size_change <= 0.05,
                "within +5%")
    for app, extra in extra_costs.items():
        _target(lines, f"pack cost beyond compression, {app.replace('_', '-')}", f"{extra * 1e3:+.0f} ms",
                extra <= 0.1, "<= 100 ms (no link step)")
    for app, (parent_private, window) in memory_ok.items():
        _target(lines, f"parent memory, {app.replace('_', '-')}", f"{parent_private / MIB:.1f} MiB",
                parent_private <= window + MIB, f"<= window + 1 MiB = {(window + MIB) / MIB:.1f} MiB")
    small_stream = raw["blocks"]["near_empty"]["stream_bytes"]
    small_window = raw["blocks"]["near_empty"]["window"]
    fitting_window = max(1 << 10, 1 << (small_stream - 1).bit_length())
    _target(lines, "window of the near-empty application", f"{small_window:,} B", small_window <= fitting_window,
            f"<= {fitting_window:,} B (covers its {small_stream:,}-byte stream)")
    return "\n".join(lines) + "\n"
