"""How the cost grows with the number of files and with the bytes: the same contenders on
the reference application, on many small files made of the reference's own bytes and on a
large application, in interleaved rounds. Each round gives every contender one run: whole
runs timed by hyperfine, the launcher's phases by the measure wrapper (the near-empty
application among them, the baseline of unpack and exit cost), and the plain-calls floor
timing itself inside wine.
"""
import os
import re
import shutil
import subprocess

import timing

# The payloads in the order the summary lists them. Cost per file is the slope from the
# reference to many small files (the same bytes); cost per megabyte the slope from the
# near-empty application to the large one, whose small figures vary least. 50,000 small files, cut from the large application's bytes, join on request: every
# contender stays under a minute per run with them, but their rounds alone take longer
# than the rest of the bench.
PAYLOADS = ("near_empty", "reference", "many_small", "large")
FIFTY_THOUSAND = "many_small_50k"


def contenders(layout, payloads, exes, frames, windows_path, floor_output, zstd_output):
    wine = layout.wine
    found = []
    for payload in payloads:
        frame = windows_path(frames[payload])
        found += [
            timing.Contender(f"launcher_{payload}", [wine, exes[f"launcher_{payload}"]], runs_per_round=1),
            timing.Contender(f"serial_floor_{payload}",
                             [wine, layout.tool("serial_floor.exe"), frame, windows_path(floor_output)],
                             prepare=f"rm -rf '{floor_output}'", runs_per_round=1),
            timing.Contender(f"zstd_single_{payload}",
                             [wine, layout.tool("zstd.exe"), "-d", "-f", "-q", "--no-asyncio", frame,
                              "-o", windows_path(zstd_output)],
                             prepare=f"rm -f '{zstd_output}'", runs_per_round=1),
            timing.Contender(f"nsis_lzma_solid_{payload}", [wine, exes[f"nsis_lzma_solid_{payload}"]], runs_per_round=1),
            timing.Contender(f"nsis_zlib_{payload}", [wine, exes[f"nsis_zlib_{payload}"]], runs_per_round=1),
        ]
    return found


def plain_files_run(layout, frame, output, windows_path, rounds):
    """One start of the plain-calls floor, `rounds` write-and-delete rounds inside it."""
    shutil.rmtree(output, ignore_errors=True)
    result = subprocess.run([layout.wine, layout.tool("plain_files.exe"), windows_path(frame), windows_path(output),
                             str(rounds)], capture_output=True, text=True)
    if result.returncode != 0:
        shutil.rmtree(output, ignore_errors=True)
        return None, result.stderr.strip() or f"plain_files exit {result.returncode}"
    found = {"write_ms": [], "delete_ms": []}
    for key, value in re.findall(r"(write_ms|delete_ms)=([0-9.]+)", result.stdout):
        found[key].append(float(value))
    for key, value in re.findall(r"(files|directories|bytes)=(\d+)", result.stdout):
        found[key] = int(value)
    return found, ""


def run_rounds(layout, payloads, exes, frames, windows_path, rounds, log, after_failure):
    """Returns whole-run samples, measured phase records per launcher and plain-calls records
    per payload, and the number of failed measured and plain runs."""
    floor_output = os.path.join(layout.wine_temp, "korvel_bench_serial_floor")
    zstd_output = os.path.join(layout.wine_temp, "korvel_bench_zstd_output.bin")
    plain_output = os.path.join(layout.wine_temp, "korvel_bench_plain_files")
    all_contenders = contenders(layout, payloads, exes, frames, windows_path, floor_output, zstd_output)
    json_folder = os.path.join(layout.results, "hyperfine_scaling")
    samples = {}
    launchers = {"near_empty": windows_path(exes["launcher_near_empty"])}
    launchers.update({payload: windows_path(exes[f"launcher_{payload}"]) for payload in payloads})
    phases = {name: [] for name in launchers}
    plain = {payload: [] for payload in payloads}
    failed = 0
    measure = layout.tool("measure.exe")
    for round_index in range(rounds):
        # No untimed first runs: the slow contenders here take seconds each, and the checks
        # have already run the launchers and the floors once.
        timing.hyperfine_round(all_contenders, round_index, json_folder, samples, log, after_failure, warmup=False)
        order = list(launchers.items())
        shift = round_index % len(order)
        records, failed_now = timing.measured_rounds(layout.wine, measure, dict(order[shift:] + order[:shift]), 1,
                                                     False, lambda text: log(text) if "failed" in text else None,
                                                     after_failure)
        failed += failed_now
        for name, found in records.items():
            phases[name] += found
        for payload in payloads:
            found, complaint = plain_files_run(layout, frames[payload], plain_output, windows_path, 1)
            if found is None:
                failed += 1
                log(f"  plain_files, {payload}: a run failed: {complaint}")
            else:
                plain[payload].append(found)
        log(f"  round {round_index + 1}/{rounds} done")
    shutil.rmtree(floor_output, ignore_errors=True)
    if os.path.exists(zstd_output):
        os.remove(zstd_output)
    return samples, phases, plain, failed
