"""Benchmark of the packed launcher against the baselines that do the same work on the
same machine: the serial floor (the launcher's decoder and plain file calls on one thread),
zstd's own tool decoding the same frame, the floor of the two-process design, one process
start, and NSIS portable executables carrying the same files; then how the cost grows with
many small files and with a large payload. Prints a summary with PASS/MISS per target and
keeps every raw figure in build/bench/results (hyperfine's JSON exports, raw.json with the
measured runs, summary.txt).

Called by bench/run.sh, which builds everything first and keeps a wine server running.
"""
import argparse
import concurrent.futures
import filecmp
import functools
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import time

import cache_cost
import figures
import interpreter_cost
import nsis_portable
import reference_app
import scaling
import splash_cost
import sweep_cost
import timing


def log(text):
    print(text, flush=True)


def windows_path(path):
    """The path as wine shows it: below the prefix's drive_c on C:, as the launcher sees its
    %TEMP% (under wine 8 a Z: path, which maps the whole Unix tree, made writing the
    reference application's files about 5 % slower), anything else on Z:."""
    path = os.path.abspath(path)
    drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
    if path.startswith(drive_c + os.sep):
        return "C:" + path[len(drive_c):].replace("/", "\\")
    return "Z:" + path.replace("/", "\\")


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


def pack_sweep(layout, reference, levels, thread_counts, default, default_repeats, cores):
    """Pack time and executable size for each level and thread count; the default level on
    all cores, which has a target, is timed `default_repeats` times."""
    rows = []
    sweep_folder = os.path.join(layout.out, "sweep")
    os.makedirs(sweep_folder, exist_ok=True)
    for threads in thread_counts:
        for level in levels:
            output = os.path.join(sweep_folder, f"level{level}_threads{threads}.exe")
            repeats = default_repeats if (level == default and threads == cores) else 1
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


def whole_run_contenders(layout, exes, frame, zstd_output, floor_output):
    wine = layout.wine
    fast, slow = 3, 2
    zstd = [wine, layout.tool("zstd.exe"), "-d", "-f", "-q"]
    return [
        timing.Contender("launcher_reference", [wine, exes["launcher_reference"]], runs_per_round=fast),
        timing.Contender("launcher_near_empty", [wine, exes["launcher_near_empty"]], runs_per_round=fast),
        timing.Contender("serial_floor", [wine, layout.tool("serial_floor.exe"), windows_path(frame),
                                          windows_path(floor_output)],
                         prepare=f"rm -rf '{floor_output}'", runs_per_round=fast),
        timing.Contender("zstd_decompress", zstd + [windows_path(frame), "-o", windows_path(zstd_output)],
                         prepare=f"rm -f '{zstd_output}'", runs_per_round=fast),
        timing.Contender("zstd_decompress_single", zstd + ["--no-asyncio", windows_path(frame),
                                                           "-o", windows_path(zstd_output)],
                         prepare=f"rm -f '{zstd_output}'", runs_per_round=fast),
        timing.Contender("two_process_floor", [wine, layout.tool("two_process_floor.exe")], runs_per_round=fast),
        timing.Contender("trivial_console", [wine, layout.tool("trivial_console.exe")], runs_per_round=fast),
        timing.Contender("trivial_gui", [wine, layout.tool("trivial_gui.exe")], runs_per_round=fast),
        timing.Contender("nsis_lzma_solid", [wine, exes["nsis_lzma_solid"]], runs_per_round=slow),
        timing.Contender("nsis_zlib", [wine, exes["nsis_zlib"]], runs_per_round=slow),
    ]


def fixed_cost_contenders(layout, exes):
    """A small application's start against the floor of the two-process design, in rounds
    of their own: the ratio of two figures of about 40 ms needs more runs than the main
    rounds give, taken side by side so that a slow patch of the machine falls on both."""
    wine = layout.wine
    return [
        timing.Contender("launcher_near_empty", [wine, exes["launcher_near_empty"]], runs_per_round=3),
        timing.Contender("two_process_floor", [wine, layout.tool("two_process_floor.exe")], runs_per_round=3),
        timing.Contender("trivial_gui", [wine, layout.tool("trivial_gui.exe")], runs_per_round=3),
    ]


def check_serial_floor(layout, frame, output, application):
    """The serial floor must write exactly the application's files, byte for byte."""
    shutil.rmtree(output, ignore_errors=True)
    subprocess.run([layout.wine, layout.tool("serial_floor.exe"), windows_path(frame), windows_path(output)], check=True)
    for name in application.entries:
        written = os.path.join(output, *name.split("\\"))
        if not filecmp.cmp(written, application.path_of(name), shallow=False):
            raise RuntimeError(f"serial_floor wrote {name} differently from the application")
    count = sum(len(files) for _, _, files in os.walk(output))
    shutil.rmtree(output)
    if count != len(application.entries):
        raise RuntimeError(f"serial_floor wrote {count} files, the application has {len(application.entries)}")


def check_plain_files(layout, frame, output, application):
    found, complaint = scaling.plain_files_run(layout, frame, output, windows_path, 1)
    if found is None:
        raise RuntimeError(f"plain_files failed: {complaint}")
    if found["files"] != len(application.entries) or found["bytes"] != application.total_bytes:
        raise RuntimeError(f"plain_files wrote {found['files']} files of {found['bytes']} bytes, the application "
                           f"has {len(application.entries)} of {application.total_bytes}")
    if os.path.exists(output):
        raise RuntimeError("plain_files left its folder behind")


def checksum_cost(layout, frame, rounds):
    """Fastest decode of the frame with its content checksum verified and with it ignored."""
    output = subprocess.run([layout.wine, layout.tool("checksum_cost.exe"), windows_path(frame), str(rounds)],
                            capture_output=True, text=True, check=True).stdout
    return {key: float(value) for key, value in re.findall(r"(\w+)=([0-9.]+)", output)}


# --- main ---------------------------------------------------------------------------

class Settings:
    """Run counts and payload sizes: the full bench, or a short check of the harness."""

    def __init__(self, quick, fifty_thousand, cores):
        self.quick = quick
        self.scaling_payloads = scaling.PAYLOADS + ((scaling.FIFTY_THOUSAND,) if fifty_thousand else ())
        if quick:
            self.rounds, self.measured_runs, self.memory_runs, self.fixed_rounds = 1, 3, 2, 1
            self.cache_rounds = 1
            self.sweep_rounds = 2
            self.levels, self.thread_counts, self.default_repeats = [3, 19], [cores], 1
            self.scaling_rounds, self.small_share, self.large_bytes = 1, 0.1, 60_000_000
            self.small_count = reference_app.SMALL_FILE_COUNT // 10
        else:
            self.rounds, self.measured_runs, self.memory_runs, self.fixed_rounds = 8, 20, 5, 10
            self.cache_rounds = 8
            self.sweep_rounds = 40
            self.levels, self.thread_counts, self.default_repeats = [3, 9, 15, 19, 22], [cores, 1], 3
            self.scaling_rounds, self.small_share, self.large_bytes = 3, 1.0, reference_app.LARGE_TOTAL_BYTES
            self.small_count = reference_app.SMALL_FILE_COUNT


def make_applications(layout, settings):
    main_library = layout.tool(reference_app.MAIN_LIBRARY)
    reference = reference_app.make_reference_application(os.path.join(layout.apps, "reference"), main_library)
    apps = {
        "reference": reference,
        "near_empty": reference_app.make_near_empty_application(os.path.join(layout.apps, "near_empty"), main_library),
        "many_small": reference_app.make_many_small_files_application(
            os.path.join(layout.apps, "many_small"), main_library, reference, settings.small_count,
            settings.small_share),
        "large": reference_app.make_large_application(os.path.join(layout.apps, "large"), main_library, reference,
                                                      settings.large_bytes),
    }
    if scaling.FIFTY_THOUSAND in settings.scaling_payloads:
        apps[scaling.FIFTY_THOUSAND] = reference_app.make_many_small_files_application(
            os.path.join(layout.apps, scaling.FIFTY_THOUSAND), main_library, apps["large"],
            5 * settings.small_count, settings.small_share)
    for name, application in apps.items():
        log(f"  {name.replace('_', '-') + ':':<12}{application.describe()}; "
            f"payload stream {reference_app.payload_stream_size(application):,} bytes")
    return apps


def start_nsis_builds(layout, apps, exes, pool, payloads):
    """The NSIS peers of every payload, built side by side in the background: makensis
    compresses on one or two threads, and solid LZMA takes minutes for the large payload."""
    futures = {}
    for payload in sorted(payloads, key=lambda name: -apps[name].total_bytes):
        for variant in nsis_portable.COMPRESSORS:
            name = f"nsis_{variant}" if payload == "reference" else f"nsis_{variant}_{payload}"
            exes[f"nsis_{variant}_{payload}"] = exes[name] = os.path.join(layout.out, f"{name}.exe")

            def build(variant=variant, payload=payload, output=exes[name]):
                begin = time.perf_counter()
                nsis_portable.build_nsis_portable(variant, apps[payload].folder, layout.tool("trivial_gui.exe"),
                                                  output, os.path.join(layout.out, "nsis", payload))
                return {"seconds": time.perf_counter() - begin, "exe_bytes": os.path.getsize(output)}

            futures[(payload, variant)] = pool.submit(build)
    return futures


def sweep_launchers(layout, near_empty, near_empty_exe):
    """The near-empty launcher and its control packed with a spec that gets no sweep."""
    unswept = os.path.join(layout.out, "launcher_near_empty_unswept.exe")
    subprocess.run([layout.korvel_pack, "--input", near_empty.folder, "--main", reference_app.MAIN_LIBRARY,
                    "--directory-spec", sweep_cost.UNSWEPT_SPEC, "--output", unswept], check=True)
    check_launcher_run(layout, unswept)
    return {"default": near_empty_exe, "unswept": unswept}


def start_partial_run(layout):
    """The start of a bench of one part: fresh output folders, the prefix's Temp found and
    cleared. Returns the start time and the load average."""
    started = time.perf_counter()
    load_at_start = os.getloadavg()
    for folder in (layout.out, layout.results):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    layout.wine_temp = find_wine_temp()
    clear_left_target_directories(layout)
    return started, load_at_start


def sweep_only(layout, settings):
    """The near-empty application alone, packed and checked, then the sweep's rounds."""
    started, load_at_start = start_partial_run(layout)
    sweep_cost.prepare("empty", layout.wine_temp)
    application = reference_app.make_near_empty_application(os.path.join(layout.apps, "near_empty"),
                                                            layout.tool(reference_app.MAIN_LIBRARY))
    exe = os.path.join(layout.out, "launcher_near_empty.exe")
    pack(layout, application, output=exe)
    check_launcher_run(layout, exe)
    log(f"Sweep of ended runs: {settings.sweep_rounds} interleaved rounds of the near-empty launcher")
    swept = sweep_cost.measure(layout, sweep_launchers(layout, application, exe), settings.sweep_rounds, log,
                          functools.partial(clear_left_target_directories, layout))
    raw = {"whole_runs": {k: v.times for k, v in swept.items()}, "failed_runs": {k: v.failed_runs for k, v in swept.items()},
           "load": {"start": load_at_start, "end": os.getloadavg()}}
    keep_and_show(layout, "sweep.json", raw, sweep_cost.summary_lines(raw["whole_runs"], raw["failed_runs"]))
    log(f"load average {load_at_start[0]:.1f} at the start, {os.getloadavg()[0]:.1f} at the end; sweep bench took {(time.perf_counter() - started) / 60:.1f} min")


def keep_and_show(layout, file_name, raw, lines):
    """Keeps the raw figures in the results folder as FILE_NAME and logs their summary lines."""
    with open(os.path.join(layout.results, file_name), "w") as raw_file:
        json.dump(raw, raw_file, indent=1)
    log("")
    for line in lines:
        log(line)


def cache_only(layout, settings):
    """The applications of the cache targets (reference, near-empty, 10,000 small files), packed
    per run and cached, then the cache rounds."""
    started, load_at_start = start_partial_run(layout)
    log("Applications")
    main_library = layout.tool(reference_app.MAIN_LIBRARY)
    reference = reference_app.make_reference_application(os.path.join(layout.apps, "reference"), main_library)
    apps = {"reference": reference,
            "near_empty": reference_app.make_near_empty_application(os.path.join(layout.apps, "near_empty"),
                                                                    main_library),
            "many_small": reference_app.make_many_small_files_application(
                os.path.join(layout.apps, "many_small"), main_library, reference, settings.small_count,
                settings.small_share)}
    exes = {}
    for name, application in apps.items():
        log(f"  {name.replace('_', '-') + ':':<12}{application.describe()}")
        exes[f"launcher_{name}"] = os.path.join(layout.out, f"launcher_{name}.exe")
        pack(layout, application, output=exes[f"launcher_{name}"])
        check_launcher_run(layout, exes[f"launcher_{name}"])
    cache_rounds(layout, apps, exes, settings, load_at_start)
    log(f"cache bench took {(time.perf_counter() - started) / 60:.1f} min")


def cache_rounds(layout, apps, exes, settings, load_at_start):
    log(f"Cache mode: {settings.cache_rounds} interleaved rounds")
    raw = cache_cost.measure(layout, apps, exes, settings.cache_rounds, settings.measured_runs, windows_path, log,
                             functools.partial(clear_left_target_directories, layout))
    raw["load"] = {"start": load_at_start, "end": os.getloadavg()}
    keep_and_show(layout, "cache.json", raw, cache_cost.summary_lines(raw))
    log(f"load average {load_at_start[0]:.1f} at the start, {os.getloadavg()[0]:.1f} at the end")
    return raw


def interpreter_rounds(layout, settings):
    log(f"An interpreter and its script: {settings.cache_rounds} interleaved rounds")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    raw = interpreter_cost.measure(layout, root, settings.cache_rounds, windows_path, log,
                                   functools.partial(clear_left_target_directories, layout))
    keep_and_show(layout, "interpreter.json", raw, interpreter_cost.summary_lines(raw))
    return raw


def splash_only(layout, settings):
    """The reference application packed per run, with and without a splash, then their rounds."""
    started, _ = start_partial_run(layout)
    log("Applications")
    reference = reference_app.make_reference_application(os.path.join(layout.apps, "reference"),
                                                         layout.tool(reference_app.MAIN_LIBRARY))
    log(f"  reference:  {reference.describe()}")
    exe = os.path.join(layout.out, "launcher_reference.exe")
    pack(layout, reference, output=exe)
    check_launcher_run(layout, exe)
    splash_rounds(layout, reference, exe, settings)
    log(f"splash bench took {(time.perf_counter() - started) / 60:.1f} min")


def splash_rounds(layout, reference, per_run_exe, settings):
    log(f"Splash image: {settings.cache_rounds} interleaved rounds")
    raw = splash_cost.measure(layout, reference, per_run_exe, settings.cache_rounds, log,
                              functools.partial(clear_left_target_directories, layout))
    keep_and_show(layout, "splash.json", raw, splash_cost.summary_lines(raw))
    return raw


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the bench build folder")
    parser.add_argument("--quick", action="store_true", help="few runs, smaller payloads: checks the harness, "
                                                             "not the figures")
    parser.add_argument("--fifty-thousand", action="store_true",
                        help="also 50,000 small files cut from the large application (about 12 minutes more)")
    parser.add_argument("--sweep-only", action="store_true",
                        help="only the cost of the sweep of ended runs' folders (about 3 minutes)")
    parser.add_argument("--cache-only", action="store_true",
                        help="only the cache mode's targets (about 8 minutes)")
    parser.add_argument("--splash-only", action="store_true",
                        help="only the splash image's target (about a minute)")
    parser.add_argument("--interpreter-only", action="store_true",
                        help="only Node.js and its script as one executable (about 10 minutes)")
    options = parser.parse_args()
    layout = Layout(os.path.abspath(options.build))
    cores = os.cpu_count() or 1
    settings = Settings(options.quick, options.fifty_thousand, cores)
    if options.sweep_only:
        return sweep_only(layout, settings)
    if options.cache_only:
        return cache_only(layout, settings)
    if options.splash_only:
        return splash_only(layout, settings)
    if options.interpreter_only:
        started, load_at_start = start_partial_run(layout)
        interpreter_rounds(layout, settings)
        log(f"interpreter bench took {(time.perf_counter() - started) / 60:.1f} min")
        return 0

    started = time.perf_counter()
    load_at_start = os.getloadavg()
    for folder in (layout.out, layout.scratch, layout.results):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    layout.wine_temp = find_wine_temp()
    clear_left_target_directories(layout)

    log("Applications")
    apps = make_applications(layout, settings)
    reference = apps["reference"]

    exes = {f"launcher_{name}": os.path.join(layout.out, f"launcher_{name}.exe") for name in apps}
    pool = concurrent.futures.ThreadPoolExecutor(
        max_workers=len(nsis_portable.COMPRESSORS) * len(settings.scaling_payloads))
    nsis_builds = start_nsis_builds(layout, apps, exes, pool, settings.scaling_payloads)
    log("  NSIS portable executables of every payload: building in the background")

    log("Packing (default level, all cores)")
    blocks, frames = {}, {}
    for name, application in apps.items():
        pack(layout, application, output=exes[f"launcher_{name}"])
        block = os.path.join(layout.out, f"{name}.block")
        pack(layout, application, block_output=block)
        frames[name] = os.path.join(layout.out, f"{name}.zst")
        window, frame_bytes = read_frame(block, frames[name])
        os.remove(block)
        blocks[name] = {"window": window, "frame_bytes": frame_bytes,
                        "stream_bytes": reference_app.payload_stream_size(application),
                        "files": len(application.entries), "content_bytes": application.total_bytes}
        log(f"  {name}: frame {frame_bytes:,} bytes, declared window {window:,} bytes")
    frame = frames["reference"]

    log("Checks")
    zstd_output = os.path.join(layout.wine_temp, "korvel_bench_zstd_output.bin")
    floor_output = os.path.join(layout.wine_temp, "korvel_bench_serial_floor")
    check_zstd_output(layout, frame, zstd_output, blocks["reference"]["stream_bytes"])
    for name in apps:
        check_launcher_run(layout, exes[f"launcher_{name}"])
    for name in settings.scaling_payloads:
        check_serial_floor(layout, frames[name], floor_output, apps[name])
        check_plain_files(layout, frames[name], os.path.join(layout.wine_temp, "korvel_bench_plain_files"), apps[name])
    log("  serial_floor writes each application's files byte for byte; plain_files writes and deletes them all")

    log("Pack time and size per level")
    level = default_level(layout)
    sweep_levels = sorted(set(settings.levels) | {level})
    # The one-thread sweep runs while makensis still works on a few cores; the all-cores one,
    # whose default level has a target, waits for the machine to be free of it.
    single = [t for t in settings.thread_counts if t == 1]
    sweep = pack_sweep(layout, reference, sweep_levels, single, level, settings.default_repeats, cores)

    log("NSIS portable executables")
    nsis = {}
    for (payload, variant), future in nsis_builds.items():
        nsis.setdefault(payload, {})[variant] = future.result()
        info = nsis[payload][variant]
        log(f"  {payload}, {variant}: {info['exe_bytes']:,} bytes, made in {info['seconds']:.1f} s")
    pool.shutdown()
    all_cores = [t for t in settings.thread_counts if t != 1]
    sweep = pack_sweep(layout, reference, sweep_levels, all_cores, level, settings.default_repeats, cores) + sweep

    log("Pack cost beyond compression, and pack memory (default level)")
    costs = pack_costs(layout, (("reference", reference), ("near_empty", apps["near_empty"])),
                       2 if settings.quick else 5)

    log(f"Whole runs: {settings.rounds} interleaved rounds (hyperfine)")
    clear = functools.partial(clear_left_target_directories, layout)
    whole = timing.hyperfine_rounds(whole_run_contenders(layout, exes, frame, zstd_output, floor_output),
                                    settings.rounds, os.path.join(layout.results, "hyperfine"), log, clear)
    shutil.rmtree(floor_output, ignore_errors=True)
    if os.path.exists(zstd_output):
        os.remove(zstd_output)

    log(f"Fixed cost: {settings.fixed_rounds} interleaved rounds of the near-empty launcher and the floors")
    fixed = timing.hyperfine_rounds(fixed_cost_contenders(layout, exes), settings.fixed_rounds,
                                    os.path.join(layout.results, "hyperfine_fixed"), log, clear)

    log(f"Sweep of ended runs: {settings.sweep_rounds} interleaved rounds of the near-empty launcher")
    swept = sweep_cost.measure(layout, sweep_launchers(layout, apps["near_empty"], exes["launcher_near_empty"]),
                          settings.sweep_rounds, log, clear)

    cached = cache_rounds(layout, apps, exes, settings, load_at_start)
    splashed = splash_rounds(layout, reference, exes["launcher_reference"], settings)
    interpreter = interpreter_rounds(layout, settings)

    log("Phases and memory (measure wrapper)")
    launchers = {"reference": windows_path(exes["launcher_reference"]),
                 "near_empty": windows_path(exes["launcher_near_empty"])}
    measure = layout.tool("measure.exe")
    phases, failed_phases = timing.measured_rounds(layout.wine, measure, launchers, settings.measured_runs, False,
                                                   log, clear)
    memory, failed_memory = timing.measured_rounds(layout.wine, measure, launchers, settings.memory_runs, True,
                                                   log, clear)
    baseline, failed_baseline = timing.measured_rounds(
        layout.wine, measure, {"baseline": windows_path(layout.tool("memory_baseline.exe"))},
        settings.memory_runs, False, log, noted_key="baseline_private")
    baseline = baseline["baseline"]

    log("Content checksum")
    checksum = checksum_cost(layout, frame, 3 if settings.quick else 15)
    log(f"  verifying the reference frame's checksum: {checksum['verified_ms'] - checksum['ignored_ms']:+.1f} ms "
        f"({checksum['verified_ms']:.1f} ms decoding with it, {checksum['ignored_ms']:.1f} ms without)")

    log(f"How cost grows: {settings.scaling_rounds} interleaved rounds over {', '.join(settings.scaling_payloads)}")
    scaled_whole, scaled_phases, plain, failed_scaling = scaling.run_rounds(
        layout, settings.scaling_payloads, exes, frames, windows_path, settings.scaling_rounds, log, clear)

    raw = {"cores": cores, "default_level": level, "quick": settings.quick,
           "applications": {name: application.describe() for name, application in apps.items()},
           "reference": reference.describe(), "near_empty": apps["near_empty"].describe(),
           "blocks": blocks, "nsis": nsis["reference"], "nsis_payloads": nsis,
           "whole_runs": {k: v.times for k, v in whole.items()},
           "failed_runs": {k: v.failed_runs for k, v in whole.items()},
           "fixed_cost": {k: v.times for k, v in fixed.items()},
           "failed_fixed_cost_runs": sum(v.failed_runs for v in fixed.values()),
           "sweep": {"whole_runs": {k: v.times for k, v in swept.items()},
                     "failed_runs": {k: v.failed_runs for k, v in swept.items()}},
           "failed_measured_runs": failed_phases + failed_memory + failed_baseline,
           "checksum": checksum, "phases": phases, "memory": memory, "memory_baseline": baseline, "pack_sweep": sweep,
           "pack_costs": costs,
           "launcher_exe_bytes": {k: os.path.getsize(exes[f"launcher_{k}"]) for k in apps},
           "scaling": {"payloads": list(settings.scaling_payloads), "rounds": settings.scaling_rounds,
                       "whole_runs": {k: v.times for k, v in scaled_whole.items()},
                       "failed_runs": {k: v.failed_runs for k, v in scaled_whole.items()},
                       "failed_measured_runs": failed_scaling, "phases": scaled_phases, "plain_files": plain},
           "cache": cached,
           "splash": splashed,
           "interpreter": interpreter,
           "load": {"start": load_at_start, "end": os.getloadavg()}, "settle_seconds": timing.SETTLE_SECONDS}
    with open(os.path.join(layout.results, "raw.json"), "w") as raw_file:
        json.dump(raw, raw_file, indent=1)
    summary = (figures.summarise(raw) + "\n".join(cache_cost.summary_lines(raw["cache"])) + "\n" +
               "\n".join(splash_cost.summary_lines(raw["splash"])) + "\n" +
               "\n".join(interpreter_cost.summary_lines(raw["interpreter"])) + "\n")
    with open(os.path.join(layout.results, "summary.txt"), "w") as summary_file:
        summary_file.write(summary)
    log("")
    log(summary)
    log(f"bench took {(time.perf_counter() - started) / 60:.1f} min; raw figures in {layout.results}")


if __name__ == "__main__":
    sys.exit(main())
