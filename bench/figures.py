"""The figures of a bench run, the targets they are held against, and the summary text.

Every figure uses medians of interleaved runs (minimums are shown beside them). Phase
times come from the measure wrapper (started, ended) and the main library (run_code
entered and returned, the child's creation time), all in the same system clock. Costs per
file and per megabyte are slopes between two payloads, so that what every run pays once
(process starts, the fixed cost of the design) drops out.
"""
import statistics

import sweep_cost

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


def _target(lines, name, value_text, passed, target_text, miss_text=""):
    lines.append(f"  {'PASS' if passed else 'MISS'}  {name:<46} {value_text:>18}   target {target_text}")
    if not passed and miss_text:
        lines.append(f"        misses by {miss_text}")


def _at_most(lines, name, value, limit, value_text, target_text):
    """A target of the form value <= limit, with how far a miss lies above the limit."""
    _target(lines, name, value_text, value <= limit, target_text, f"{(value / limit - 1) * 100:.1f} %")


def _at_least(lines, name, value, limit, value_text, target_text):
    _target(lines, name, value_text, value >= limit, target_text, f"{(1 - value / limit) * 100:.1f} %")


WHOLE_RUN_LABELS = {
    "launcher_reference": "packed launcher, reference application",
    "launcher_near_empty": "packed launcher, near-empty application",
    "serial_floor": "serial floor: decode and write, one thread",
    "zstd_decompress": "zstd.exe -d of the launcher's frame",
    "zstd_decompress_single": "zstd.exe -d --no-asyncio (one thread)",
    "two_process_floor": "two-process floor (shell, child, wait)",
    "trivial_console": "trivial executable (console)",
    "trivial_gui": "trivial executable (GUI)",
    "nsis_lzma_solid": "NSIS portable, solid LZMA",
    "nsis_zlib": "NSIS portable, zlib",
}


def _whole_runs(add, raw):
    whole = raw["whole_runs"]
    add(f"{'Whole runs (wall time, hyperfine)':<52}{'runs':>5}{'min ms':>10}{'median ms':>11}")
    for key, label in WHOLE_RUN_LABELS.items():
        low, mid = _stats(whole[key])
        failed = raw["failed_runs"][key]
        note = f"   ({failed} failed run{'s' if failed != 1 else ''} left out)" if failed else ""
        add(f"  {label:<50}{len(whole[key]):>5}{low * 1e3:>10.1f}{mid * 1e3:>11.1f}{note}")


def _phases(add, phases):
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
    return medians


def _memory(add, raw):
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
    return memory_ok


def _packing(add, raw):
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
    add("  (one-thread packs and makensis ran while the other payloads' NSIS peers were built beside them)")
    add(f"  frame of the reference application: {raw['blocks']['reference']['frame_bytes']:,} bytes; "
        f"near-empty launcher executable: {raw['launcher_exe_bytes']['near_empty']:,} bytes")
    return default_row, nsis_lzma_bytes


def _pack_costs(add, raw):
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
    return extra_costs


SCALING_COLUMNS = [  # (key, heading)
    ("launcher", "launcher"),
    ("unpack", "unpack"),
    ("exit", "exit"),
    ("serial_floor", "serial fl."),
    ("zstd_single", "zstd 1 thr."),
    ("plain", "plain calls"),
    ("nsis_lzma_solid", "NSIS LZMA"),
    ("nsis_zlib", "NSIS zlib"),
]


def scaling_figures(raw):
    """Per payload, the median ms of each column of the scaling table, and its files and MB."""
    scaled = raw["scaling"]
    whole = scaled["whole_runs"]
    phases = scaled["phases"]

    def phase_median(app, begin, end):
        return _median(_phase(phases[app], begin, end)) * 1e3

    base_unpack = phase_median("near_empty", "started", "run_code_entered")
    base_exit = phase_median("near_empty", "run_code_returned", "ended")
    table = {}
    for payload in scaled["payloads"]:
        plain = scaled["plain_files"][payload]
        write = _median([ms for run in plain for ms in run["write_ms"]])
        delete = _median([ms for run in plain for ms in run["delete_ms"]])
        row = {
            "files": raw["blocks"][payload]["files"],
            "mb": raw["blocks"][payload]["content_bytes"] / 1e6,
            "unpack": phase_median(payload, "started", "run_code_entered") - base_unpack,
            "exit": phase_median(payload, "run_code_returned", "ended") - base_exit,
            "plain": write + delete,
            "plain_write": write,
            "plain_delete": delete,
        }
        for key in ("launcher", "serial_floor", "zstd_single", "nsis_lzma_solid", "nsis_zlib"):
            row[key] = _median(whole[f"{key}_{payload}"]) * 1e3
        row["unpack_exit"] = row["unpack"] + row["exit"]
        table[payload] = row
    return table


def _slope(table, key, base, to, per):
    """Cost per `per` units (files, or MB) between the base payload and another one."""
    unit = "files" if per == 1000 else "mb"
    return (table[to][key] - table[base][key]) / (table[to][unit] - table[base][unit]) * per


def _scaling(add, raw):
    table = scaling_figures(raw)
    scaled = raw["scaling"]
    rounds = scaled["rounds"]
    labels = {"near_empty": "near-empty", "reference": "reference", "many_small": "many small files",
              "large": "large", "many_small_50k": "50,000 small files"}
    add(f"How cost grows ({rounds} interleaved round{'s' if rounds != 1 else ''}; medians in ms; unpack and exit")
    add("  as above, less the near-empty application's; plain calls: create, write and delete the files)")
    add(f"  {'':<18}{'files':>7}{'MB':>7}" + "".join(f"{heading:>12}" for _, heading in SCALING_COLUMNS))
    for payload, row in table.items():
        add(f"  {labels[payload]:<18}{row['files']:>7,}{row['mb']:>7.2f}"
            + "".join(f"{row[key]:>12.1f}" for key, _ in SCALING_COLUMNS))
    slopes = {}
    add("  Per 1,000 files: many small files minus reference (the same bytes in more files)")
    add(f"  {'':<32}" + "".join(f"{heading:>12}" for _, heading in SCALING_COLUMNS))
    per_file = {key: _slope(table, key, "reference", "many_small", 1000) for key, _ in SCALING_COLUMNS}
    add(f"  {'ms per 1,000 files':<32}" + "".join(f"{per_file[key]:>12.1f}" for key, _ in SCALING_COLUMNS))
    if "many_small_50k" in table:
        add("  Per 1,000 files: 50,000 small files minus large (the same bytes in more files)")
        per_file_50k = {key: _slope(table, key, "large", "many_small_50k", 1000) for key, _ in SCALING_COLUMNS}
        add(f"  {'ms per 1,000 files':<32}" + "".join(f"{per_file_50k[key]:>12.1f}" for key, _ in SCALING_COLUMNS))
    per_mb = {key: _slope(table, key, "near_empty", "large", 100) for key, _ in SCALING_COLUMNS}
    add("  Per 100 MB: large minus near-empty")
    add(f"  {'ms per 100 MB':<32}" + "".join(f"{per_mb[key]:>12.1f}" for key, _ in SCALING_COLUMNS))
    plain_rows = table["many_small"]
    add(f"  (plain calls on many small files: writing {plain_rows['plain_write']:.1f} ms, "
        f"deleting {plain_rows['plain_delete']:.1f} ms)")
    slopes["file_launcher"] = _slope(table, "unpack_exit", "reference", "many_small", 1000)
    slopes["file_plain"] = per_file["plain"]
    slopes["mb_launcher"] = per_mb["unpack"]
    slopes["mb_floor"] = per_mb["serial_floor"]
    failed = sum(scaled["failed_runs"].values()) + scaled["failed_measured_runs"]
    return slopes, table, failed


def summarise(raw):
    lines = []
    add = lines.append
    whole = raw["whole_runs"]

    for name, text in raw["applications"].items():
        add(f"{name.replace('_', '-') + ' application:':<30}{text}")
    load = raw.get("load")
    load_text = f"; load average {load['start'][0]:.1f} at the start, {load['end'][0]:.1f} at the end" if load else ""
    add(f"Machine: {raw['cores']} cores; all runs under wine with one persistent wine server{load_text}")
    add(f"Each timed run starts {raw.get('settle_seconds', 0):.1f} s after the previous one ended: under wine a process "
        "started right behind")
    add("another one's end is slowed in its own start-up, the near-empty launcher's child included")
    add("")
    _whole_runs(add, raw)
    add("")
    medians = _phases(add, raw["phases"])

    unpack = medians[("started", "run_code_entered", "reference")] - medians[("started", "run_code_entered", "near_empty")]
    trivial_console = _median(whole["trivial_console"])
    floor_cost = _median(whole["serial_floor"]) - trivial_console
    zstd_cost = _median(whole["zstd_decompress"]) - trivial_console
    zstd_single_cost = _median(whole["zstd_decompress_single"]) - trivial_console
    startup_ratio = unpack / floor_cost
    exit_cost = (medians[("run_code_returned", "ended", "reference")]
                 - medians[("run_code_returned", "ended", "near_empty")])
    child_ref = medians[("child_created", "run_code_entered", "reference")]
    child_empty = medians[("child_created", "run_code_entered", "near_empty")]
    launcher_whole = _median(whole["launcher_reference"])
    speedup_lzma = _median(whole["nsis_lzma_solid"]) / launcher_whole
    speedup_zlib = _median(whole["nsis_zlib"]) / launcher_whole
    fixed = raw["fixed_cost"]
    fixed_median = _median(fixed["launcher_near_empty"]) / _median(fixed["two_process_floor"])
    fixed_min = min(fixed["launcher_near_empty"]) / min(fixed["two_process_floor"])

    add("")
    add(f"{'Fixed cost (rounds of their own, hyperfine)':<52}{'runs':>5}{'min ms':>10}{'median ms':>11}")
    for key in ("launcher_near_empty", "two_process_floor", "trivial_gui"):
        low, mid = _stats(fixed[key])
        add(f"  {WHOLE_RUN_LABELS[key]:<50}{len(fixed[key]):>5}{low * 1e3:>10.1f}{mid * 1e3:>11.1f}")

    sweep_raw = raw.get("sweep")
    if sweep_raw:
        add("")
        lines.extend(sweep_cost.summary_lines(sweep_raw["whole_runs"], sweep_raw["failed_runs"]))

    add("")
    memory_ok = _memory(add, raw)

    checksum = raw["checksum"]
    add("")
    add(f"Content checksum: verifying it adds {checksum['verified_ms'] - checksum['ignored_ms']:.1f} ms to decoding the "
        f"reference frame ({checksum['verified_ms']:.1f} ms against {checksum['ignored_ms']:.1f} ms, fastest of each)")

    add("")
    default_row, nsis_lzma_bytes = _packing(add, raw)
    add("")
    extra_costs = _pack_costs(add, raw)

    add("")
    slopes, _, failed_scaling = _scaling(add, raw)

    add("")
    add("Targets")
    total_failed = (sum(raw["failed_runs"].values()) + raw.get("failed_measured_runs", 0) + failed_scaling
                    + raw.get("failed_fixed_cost_runs", 0))
    _target(lines, "every timed run ends with exit code 0", f"{total_failed} failed", total_failed == 0, "0 failed")
    _at_most(lines, "start-up ratio (unpack / serial floor)", startup_ratio, 1.05, f"{startup_ratio:.3f}", "<= 1.05")
    add(f"        unpack = start-to-run_code, reference minus near-empty = {unpack * 1e3:.1f} ms;"
        f" serial floor minus trivial = {floor_cost * 1e3:.1f} ms")
    add(f"        for information: zstd.exe -d minus trivial = {zstd_cost * 1e3:.1f} ms (ratio {unpack / zstd_cost:.3f}),"
        f" with --no-asyncio {zstd_single_cost * 1e3:.1f} ms (ratio {unpack / zstd_single_cost:.3f})")
    _at_most(lines, "fixed cost: near-empty run / two-process floor", fixed_median, 1.15,
             f"{fixed_median:.3f} (min {fixed_min:.3f})", "<= 1.15 (median)")
    add(f"        near-empty launcher {_median(fixed['launcher_near_empty']) * 1e3:.1f} ms (min "
        f"{min(fixed['launcher_near_empty']) * 1e3:.1f}), two-process floor {_median(fixed['two_process_floor']) * 1e3:.1f}"
        f" ms (min {min(fixed['two_process_floor']) * 1e3:.1f})")
    _at_most(lines, "exit cost (return to parent end, ref - empty)", exit_cost, 0.25 * unpack,
             f"{exit_cost * 1e3:.1f} ms", f"<= 0.25 x unpack = {0.25 * unpack * 1e3:.1f} ms")
    _at_least(lines, "whole run vs NSIS solid LZMA", speedup_lzma, 5.0, f"{speedup_lzma:.2f}x faster", ">= 5.0x")
    _at_least(lines, "whole run vs NSIS zlib", speedup_zlib, 2.3, f"{speedup_zlib:.2f}x faster", ">= 2.3x")
    child_change = child_ref / child_empty - 1
    _target(lines, "child start-up, reference vs near-empty", f"{child_change * 100:+.1f}%", child_change <= 0.05,
            "within +5%", f"{(child_change - 0.05) * 100:.1f} points")
    if default_row is not None:
        pack_seconds = _median(default_row["seconds"])
        _at_most(lines, f"pack time, default level, {raw['cores']} cores", pack_seconds, 10, f"{pack_seconds:.1f} s",
                 "<= 10 s on 16 cores")
        size_change = default_row["exe_bytes"] / nsis_lzma_bytes - 1
        _target(lines, "packed size vs NSIS solid LZMA executable", f"{size_change * 100:+.1f}%", size_change <= 0.05,
                "within +5%", f"{(size_change - 0.05) * 100:.1f} points")
    for app, extra in extra_costs.items():
        _at_most(lines, f"pack cost beyond compression, {app.replace('_', '-')}", extra, 0.1, f"{extra * 1e3:+.0f} ms",
                 "<= 100 ms (no link step)")
    for app, (parent_private, window) in memory_ok.items():
        _at_most(lines, f"parent memory, {app.replace('_', '-')}", parent_private, window + MIB,
                 f"{parent_private / MIB:.1f} MiB", f"<= window + 1 MiB = {(window + MIB) / MIB:.1f} MiB")
    small_stream = raw["blocks"]["near_empty"]["stream_bytes"]
    small_window = raw["blocks"]["near_empty"]["window"]
    fitting_window = max(1 << 10, 1 << (small_stream - 1).bit_length())
    _target(lines, "window of the near-empty application", f"{small_window:,} B", small_window <= fitting_window,
            f"<= {fitting_window:,} B (covers its {small_stream:,}-byte stream)")
    file_ratio = slopes["file_launcher"] / slopes["file_plain"]
    _at_most(lines, "per-file cost: launcher / plain calls", file_ratio, 1.2, f"{file_ratio:.3f}", "<= 1.2")
    add(f"        per 1,000 files: launcher unpack + exit {slopes['file_launcher']:.1f} ms, plain calls create, write"
        f" and delete {slopes['file_plain']:.1f} ms")
    mb_ratio = slopes["mb_launcher"] / slopes["mb_floor"]
    _at_most(lines, "per-megabyte cost: launcher / serial floor", mb_ratio, 1.1, f"{mb_ratio:.3f}", "<= 1.1")
    add(f"        per 100 MB: launcher unpack {slopes['mb_launcher']:.1f} ms, serial floor {slopes['mb_floor']:.1f} ms")
    return "\n".join(lines) + "\n"
