"""Benchmark of the packed launcher against the baselines that do the same work on the
same machine: zstd's own tool decoding the same frame, one process start, and NSIS
portable executables carrying the same files. Prints a summary with PASS/MISS per target
and keeps every raw figure in build/bench/results (hyperfine's JSON exports, raw.json with
the measured runs, summary.txt).

Called by bench/run.sh, which builds everything first and keeps a wine server running.
"""
import argparse
import functools
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

import figures
import nsis_portable
import reference_app
import timing


def log(text):
    print(text, flush=True)


def windows_path(path):
    """The path as wine's Z: drive (the whole Unix tree) shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Layout:
    """Where the inputs and outputs of one bench run live, all below the bench build folder."""

    def __init__(self, build):
        self.build = build
        self.tools = os.path.join(build, "tools")
        self.korvel_pack = os.path.join(build, "kit", "bin", "korvel-pack")
        self.apps = os.path.join(build, "apps")
        self.out = os.path.join(build, "out")
        self.scratch = os.path.join(build, "scratch")
        self.results = os.path.join(build, "results")
        self.wine = "/usr/lib/wine/wine64"
        self.wine_temp = None  # the prefix's %TEMP%, found once wine runs

    def tool(self, name):
        return os.path.join(self.tools, name)


def find_wine_temp():
    """The Unix folder behind %TEMP% in the bench's wine prefix."""
    users = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
    for user in sorted(os.listdir(users)):
        candidate = os.path.join(users, user, "Temp")
        if user != "Public" and os.path.isdir(candidate):
            return candidate
    raise RuntimeError(f"no Temp folder below {users}")


# --- packing --------------------------------------------------------------------------

def pack(layout, application, level=None, threads=None, output=None, block_output=None):
    """Runs korvel-pack once; returns the seconds it took."""
    return pack_measured(layout, application, level, threads, output, block_output)[0]


def pack_measured(layout, application, level=None, threads=None, output=None, block_output=None):
    """Runs korvel-pack once; returns the seconds it took and its peak resident memory in bytes."""
    command = [layout.korvel_pack, "--input", application.folder, "--main", reference_app.MAIN_LIBRARY]
    if output:
        command += ["--output", output]
    if block_output:
        command += ["--block-output", block_output]
    if level is not None:
        command += ["--level", str(level)]
    if threads is not None:
        command += ["--threads", str(threads)]
    started = time.perf_counter()
    process = subprocess.Popen(command)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise subprocess.CalledProcessError(process.returncode, command)
    return seconds, usage.ru_maxrss * 1024  # Linux reports KiB


def default_level(layout):
    """The level korvel-pack uses without --level, as its usage text states it."""
    usage = subprocess.run([layout.korvel_pack, "--help"], capture_output=True, text=True).stdout
    found = re.search(r"--level N.*\(default (\d+)\)", usage)
    if not found:
        raise RuntimeError("korvel-pack --help does not state the default level")
    return int(found.group(1))


def read_frame(block_path, frame_path):
    """Cuts the zstd frame out of an attached data block (3-byte header, 6 zero bytes and
    the 8-byte length behind it) and returns the window the frame declares."""
    with open(block_path, "rb") as block_file:
        block = block_file.read()
    if block[:3] != b"KAY" or block[-14:-8] != bytes(6):
        raise RuntimeError(f"{block_path} is not an attached data block")
    if int.from_bytes(block[-8:], "little") != len(block) - 8:
        raise RuntimeError(f"{block_path}: trailer length does not match")
    frame = block[3:-14]
    with open(frame_path, "wb") as frame_file:
        frame_file.write(frame)
    return figures.declared_window(frame), len(frame)


def pack_costs(layout, applications, repeats):
    """What writing the executable adds to compressing the block (the template is patched; no
    link step), interleaved at the default level and thread count, and the pack's peak memory."""
    costs = {}
    for name, application in applications:
        executable = os.path.join(layout.out, f"cost_{name}.exe")
        block = os.path.join(layout.out, f"cost_{name}.block")
        rows = {"executable": [], "block": [], "executable_peak_bytes": []}
        for _ in range(repeats):
            seconds, peak = pack_measured(layout, application, output=executable)
            rows["executable"].append(seconds)
            rows["executable_peak_bytes"].append(peak)
            rows["block"].append(pack_measured(layout, application, block_output=block)[0])
        costs[name] = rows
        log(f"  {name}: executable {min(rows['executable']):.2f} s, block only {min(rows['block']):.2f} s, "
            f"peak {max(rows['executable_peak_bytes']) / (1 << 20):.0f} MiB")
    return costs


def pack_sweep(layout, reference, levels, thread_counts, default, default_repeats):
    """Pack time and executable size for each level and thread count."""
    rows = []
    sweep_folder = os.path.join(layout.out, "sweep")
    os.makedirs(sweep_folder, exist_ok=True)
    for threads in thread_counts:
        for level in levels:
            output = os.path.join(sweep_folder, f"level{level}_threads{threads}.exe")
            repeats = default_repeats if (level == default and threads == thread_counts[0]) else 1
            seconds = [pack(layout, reference, level=level, threads=threads, output=output) for _ in range(repeats)]
            rows.append({"level": level, "threads": threads, "seconds": seconds,
                         "exe_bytes": os.path.getsize(output)})
            log(f"  level {level:2d}, {threads:2d} thread{'s' if threads > 1 else ' '}: {min(seconds):6.1f} s, "
                f"{os.path.getsize(output):,} bytes")
    return rows


# --- runs ----------------------------------------------------------------------------

def check_launcher_run(layout, exe):
    """One measured run whose main library must have noted its stamps, and which must
    leave no target directory behind."""
    before = set(os.listdir(layout.wine_temp))
    record, complaint = timing.run_measured(layout.wine, layout.tool("measure.exe"), windows_path(exe))
    if record.get("exit_code") != 0:
        raise RuntimeError(f"{exe} ended with exit code {record.get('exit_code')} {complaint}")
    if "run_code_entered" not in record:
        raise RuntimeError(f"{exe}: the main library noted nothing; was run_code reached?")
    left = set(os.listdir(layout.wine_temp)) - before
    if left:
        raise RuntimeError(f"{exe} left {sorted(left)} in %TEMP%")
    log(f"  {os.path.basename(exe)}: runs, reaches run_code, leaves nothing behind")


# Target directories of the default directory spec, {TEMP}\onefile_{PID}_{TIME_US}_{RANDOM}.
TARGET_DIRECTORY_PREFIX = "onefile_"


def clear_left_target_directories(layout):
    """A launcher run that fails (wine failing to create the child, say) leaves its target
    directory, as the launcher's failure handling prescribes; the bench removes it so that
    failures neither pile up 80 MB each nor slow the runs after them."""
    left = glob.glob(os.path.join(layout.wine_temp, TARGET_DIRECTORY_PREFIX + "*"))
    for folder in left:
        shutil.rmtree(folder, ignore_errors=True)
    if left:
        log(f"  removed {len(left)} target director{'ies' if len(left) > 1 else 'y'} left by a failed run")


def check_zstd_output(layout, frame, output, expected_size):
    subprocess.run([layout.wine, layout.tool("zstd.exe"), "-d", "-f", "-q", windows_path(frame),
                    "-o", windows_path(output)], check=True)
    size = os.path.getsize(output)
    os.remove(output)
    if size != expected_size:
        raise RuntimeError(f"zstd.exe decoded {size} bytes, the payload stream has {expected_size}")
    log(f"  zstd.exe decodes the launcher's frame to the {size:,}-byte payload stream")


def whole_run_contenders(layout, exes, frame, zstd_output):
    wine = layout.wine
    fast, slow = 3, 2
    return [
        timing.Contender("launcher_reference", [wine, exes["launcher_reference"]], runs_per_round=fast),
        timing.Contender("launcher_near_empty", [wine, exes["launcher_near_empty"]], runs_per_round=fast),
        timing.Contender("zstd_decompress", [wine, layout.tool("zstd.exe"), "-d", "-f", "-q", windows_path(frame),
                                             "-o", windows_path(zstd_output)],
                         prepare=f"rm -f '{zstd_output}'", runs_per_round=fast),
        timing.Contender("trivial_console", [wine, layout.tool("trivial_console.exe")], runs_per_round=fast),
        timing.Contender("trivial_gui", [wine, layout.tool("trivial_gui.exe")], runs_per_round=fast),
        timing.Contender("nsis_lzma_solid", [wine, exes["nsis_lzma_solid"]], runs_per_round=slow),
        timing.Contender("nsis_zlib", [wine, exes["nsis_zlib"]], runs_per_round=slow),
    ]


def checksum_cost(layout, frame, rounds):
    """Fastest decode of the frame with its content checksum verified and with it ignored."""
    output = subprocess.run([layout.wine, layout.tool("checksum_cost.exe"), windows_path(frame), str(rounds)],
                            capture_output=True, text=True, check=True).stdout
    return {key: float(value) for key, value in re.findall(r"(\w+)=([0-9.]+)", output)}


# --- main ----------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the bench build folder")
    parser.add_argument("--quick", action="store_true", help="few runs and levels: checks the harness, not the figures")
    options = parser.parse_args()
    layout = Layout(os.path.abspath(options.build))
    cores = os.cpu_count() or 1
    if options.quick:
        rounds, measured_runs, memory_runs, levels, thread_counts, default_repeats = 1, 3, 2, [3, 19], [cores], 1
    else:
        rounds, measured_runs, memory_runs, levels, thread_counts, default_repeats = 8, 20, 5, [3, 9, 15, 19, 22], [cores, 1], 3

    started = time.perf_counter()
    for folder in (layout.out, layout.scratch, layout.results):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    layout.wine_temp = find_wine_temp()
    clear_left_target_directories(layout)

    log("Applications")
    main_library = layout.tool(reference_app.MAIN_LIBRARY)
    reference = reference_app.make_reference_application(os.path.join(layout.apps, "reference"), main_library)
    near_empty = reference_app.make_near_empty_application(os.path.join(layout.apps, "near_empty"), main_library)
    log(f"  reference:  {reference.describe()}; payload stream {reference_app.payload_stream_size(reference):,} bytes")
    log(f"  near-empty: {near_empty.describe()}")

    log("Packing (default level, all cores)")
    exes = {name: os.path.join(layout.out, f"{name}.exe") for name in
            ("launcher_reference", "launcher_near_empty", "nsis_lzma_solid", "nsis_zlib")}
    pack(layout, reference, output=exes["launcher_reference"])
    pack(layout, near_empty, output=exes["launcher_near_empty"])
    blocks = {}
    for name, application in (("reference", reference), ("near_empty", near_empty)):
        block = os.path.join(layout.out, f"{name}.block")
        pack(layout, application, block_output=block)
        window, frame_bytes = read_frame(block, os.path.join(layout.out, f"{name}.zst"))
        blocks[name] = {"window": window, "frame_bytes": frame_bytes,
                        "stream_bytes": reference_app.payload_stream_size(application)}
        log(f"  {name}: frame {frame_bytes:,} bytes, declared window {window:,} bytes")
    frame = os.path.join(layout.out, "reference.zst")

    log("NSIS portable executables")
    nsis = {}
    for variant in nsis_portable.COMPRESSORS:
        begin = time.perf_counter()
        nsis_portable.build_nsis_portable(variant, reference.folder, layout.tool("trivial_gui.exe"),
                                          exes[f"nsis_{variant}"], os.path.join(layout.out, "nsis"))
        nsis[variant] = {"seconds": time.perf_counter() - begin, "exe_bytes": os.path.getsize(exes[f"nsis_{variant}"])}
        log(f"  {variant}: {nsis[variant]['exe_bytes']:,} bytes, made in {nsis[variant]['seconds']:.1f} s")

    log("Checks")
    zstd_output = os.path.join(layout.scratch, "zstd_output.bin")
    check_zstd_output(layout, frame, zstd_output, blocks["reference"]["stream_bytes"])
    for name in ("launcher_reference", "launcher_near_empty"):
        check_launcher_run(layout, exes[name])

    log(f"Whole runs: {rounds} interleaved rounds (hyperfine)")
    clear = functools.partial(clear_left_target_directories, layout)
    whole = timing.hyperfine_rounds(whole_run_contenders(layout, exes, frame, zstd_output), rounds,
                                    os.path.join(layout.results, "hyperfine"), log, clear)

    log("Phases and memory (measure wrapper)")
    launchers = {"reference": windows_path(exes["launcher_reference"]),
                 "near_empty": windows_path(exes["launcher_near_empty"])}
    measure = layout.tool("measure.exe")
    phases, failed_phases = timing.measured_rounds(layout.wine, measure, launchers, measured_runs, False, log, clear)
    memory, failed_memory = timing.measured_rounds(layout.wine, measure, launchers, memory_runs, True, log, clear)
    baseline, failed_baseline = timing.measured_rounds(
        layout.wine, measure, {"baseline": windows_path(layout.tool("memory_baseline.exe"))},
        memory_runs, False, log, noted_key="baseline_private")
    baseline = baseline["baseline"]

    log("Content checksum")
    checksum = checksum_cost(layout, frame, 3 if options.quick else 15)
    log(f"  verifying the reference frame's checksum: {checksum['verified_ms'] - checksum['ignored_ms']:+.1f} ms "
        f"({checksum['verified_ms']:.1f} ms decoding with it, {checksum['ignored_ms']:.1f} ms without)")

    log("Pack cost beyond compression, and pack memory (default level)")
    costs = pack_costs(layout, (("reference", reference), ("near_empty", near_empty)), 2 if options.quick else 5)

    log("Pack time and size per level")
    level = default_level(layout)
    sweep = pack_sweep(layout, reference, sorted(set(levels) | {level}), thread_counts, level, default_repeats)

    raw = {"cores": cores, "default_level": level, "reference": reference.describe(), "near_empty": near_empty.describe(),
           "blocks": blocks, "nsis": nsis, "whole_runs": {k: v.times for k, v in whole.items()},
           "failed_runs": {k: v.failed_runs for k, v in whole.items()},
           "failed_measured_runs": failed_phases + failed_memory + failed_baseline,
           "checksum": checksum, "phases": phases, "memory": memory, "memory_baseline": baseline, "pack_sweep": sweep,
           "pack_costs": costs,
           "launcher_exe_bytes": {k: os.path.getsize(exes[k]) for k in ("launcher_reference", "launcher_near_empty")}}
    with open(os.path.join(layout.results, "raw.json"), "w") as raw_file:
        json.dump(raw, raw_file, indent=1)
    summary = figures.summarise(raw)
    with open(os.path.join(layout.results, "summary.txt"), "w") as summary_file:
        summary_file.write(summary)
    log("")
    log(summary)
    log(f"bench took {(time.perf_counter() - started) / 60:.1f} min; raw figures in {layout.results}")


if __name__ == "__main__":
    sys.exit(main())
