"""Cache mode against the per-run mode and the two-process floor, in interleaved rounds of
the same run: a start that reuses the cache (the reference application, the near-empty one,
the 10,000 small files, and the reference with --cache-verify), a first start in cache mode
(its cache folder removed before each run), and the per-run starts of the same payloads.

Targets: a reused start of the reference within 1.15 x the two-process floor; a first start
in cache mode within 1.05 x the per-run whole run; the reused 10,000 files' cost above the
reused near-empty start within 0.05 x the per-run unpacking of them (the measure wrapper's
start-to-child-creation phase of the 10,000 files above the near-empty one's); --cache-verify's
cost above a plain reuse is stated.
"""
import os
import shutil
import statistics
import subprocess

import reference_app
import timing

CACHE_PREFIX = "bench-"
PAYLOADS = ("reference", "near_empty", "many_small")


def korvel_cache_folder(layout):
    """The Unix folder behind {CACHE_DIR}\\Korvel in the bench's prefix."""
    return os.path.join(os.path.dirname(layout.wine_temp), "AppData", "Local", "Korvel")


def pack_cached(layout, application, output, name, extra=()):
    subprocess.run([layout.korvel_pack, "--input", application.folder, "--main", reference_app.MAIN_LIBRARY,
                    "--output", output, "--cache", "--cache-name", name, *extra], check=True)


def prepare(layout, apps, log):
    """Packs the cached executables; returns them by contender name, and the first-start
    contender's cache folder."""
    shutil.rmtree(korvel_cache_folder(layout), ignore_errors=True)
    exes = {}
    for payload in PAYLOADS:
        exes[f"cache_{payload}"] = os.path.join(layout.out, f"cache_{payload}.exe")
        pack_cached(layout, apps[payload], exes[f"cache_{payload}"], CACHE_PREFIX + payload)
    exes["cache_verify_reference"] = os.path.join(layout.out, "cache_verify_reference.exe")
    pack_cached(layout, apps["reference"], exes["cache_verify_reference"], CACHE_PREFIX + "verify", ["--cache-verify"])
    exes["cache_first_reference"] = os.path.join(layout.out, "cache_first_reference.exe")
    pack_cached(layout, apps["reference"], exes["cache_first_reference"], CACHE_PREFIX + "first")
    for name, exe in exes.items():
        result = subprocess.run([layout.wine, exe], capture_output=True)
        if result.returncode != 0:
            raise RuntimeError(f"{exe} ended with exit code {result.returncode}")
    log(f"  {len(exes)} cached executables pack, run and publish their cache folders")
    return exes, os.path.join(korvel_cache_folder(layout), CACHE_PREFIX + "first")


def contenders(layout, exes, per_run_exes, first_folder):
    wine = layout.wine
    rows = [timing.Contender("two_process_floor", [wine, layout.tool("two_process_floor.exe")])]
    for payload in PAYLOADS:
        rows.append(timing.Contender(f"launcher_{payload}", [wine, per_run_exes[f"launcher_{payload}"]]))
        rows.append(timing.Contender(f"cache_{payload}", [wine, exes[f"cache_{payload}"]]))
    rows.append(timing.Contender("cache_verify_reference", [wine, exes["cache_verify_reference"]]))
    rows.append(timing.Contender("cache_first_reference", [wine, exes["cache_first_reference"]],
                                 prepare=f"rm -rf '{first_folder}'"))
    return rows


def measure(layout, apps, per_run_exes, rounds, measured_runs, windows_path, log, after_failure):
    """The rounds and the measured per-run phases; returns the raw figures."""
    exes, first_folder = prepare(layout, apps, log)
    whole = timing.hyperfine_rounds(contenders(layout, exes, per_run_exes, first_folder), rounds,
                                    os.path.join(layout.results, "hyperfine_cache"), log, after_failure)
    programs = {payload: windows_path(per_run_exes[f"launcher_{payload}"]) for payload in ("near_empty", "many_small")}
    phases, failed = timing.measured_rounds(layout.wine, layout.tool("measure.exe"), programs, measured_runs, False,
                                            log, after_failure)
    return {"whole_runs": {k: v.times for k, v in whole.items()},
            "failed_runs": {k: v.failed_runs for k, v in whole.items()},
            "phases": phases, "failed_measured_runs": failed}


def _median_ms(values):
    return statistics.median(values) * 1e3


def _target(label, ratio, limit):
    verdict = "PASS" if ratio <= limit else f"MISS by {100 * (ratio / limit - 1):.1f} %"
    return f"  {label:<66}{ratio:>7.3f} (target <= {limit}) {verdict}"


def summary_lines(raw):
    whole = raw["whole_runs"]
    med = {name: _median_ms(times) for name, times in whole.items() if times}
    lines = ["Cache mode (hyperfine, median ms of whole runs, interleaved)"]
    for name in sorted(med):
        lines.append(f"  {name:<40}{len(whole[name]):>5} runs {med[name]:>10.1f} ms"
                     f"{' (' + str(raw['failed_runs'][name]) + ' failed)' if raw['failed_runs'].get(name) else ''}")
    unpack = {payload: statistics.median(timing.phase(raw["phases"][payload], "started", "child_created").times) * 1e3
              for payload in ("near_empty", "many_small")}
    per_run_unpack = unpack["many_small"] - unpack["near_empty"]
    reused_extra = med["cache_many_small"] - med["cache_near_empty"]
    lines.append(f"  per-run unpacking of the 10,000 files (start to child creation above near-empty): "
                 f"{per_run_unpack:.1f} ms")
    lines.append(f"  reused 10,000 files above the reused near-empty start: {reused_extra:.1f} ms")
    lines.append(f"  --cache-verify on the reference above a plain reuse: "
                 f"{med['cache_verify_reference'] - med['cache_reference']:+.1f} ms")
    lines.append("Cache mode targets")
    lines.append(_target("reused reference start / two-process floor", med["cache_reference"] / med["two_process_floor"],
                         1.15))
    lines.append(_target("first start in cache mode / per-run whole run (reference)",
                         med["cache_first_reference"] / med["launcher_reference"], 1.05))
    lines.append(_target("reused 10,000 files above near-empty / their per-run unpacking",
                         reused_extra / per_run_unpack, 0.05))
    return lines
