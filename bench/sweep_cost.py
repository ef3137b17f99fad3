"""What the sweep of ended runs' folders costs: the near-empty application's whole run with an
empty Temp, with 5,000 unrelated folders in it (no marker, other names) and with 100 folders
that killed runs left (their names start as the launcher's own, each holding its run marker and
a main library), in interleaved hyperfine rounds. The figures are ratios against the empty Temp
measured in the same rounds. A control packs the same application with a directory spec whose
last component starts with a per-run key, {TEMP}\\{PID}_{TIME_US}_{RANDOM}, which gets no sweep:
against it, the 5,000 folders' run shows the sweep's own share, apart from what a large Temp
costs wine anyway (a name that is not there, such as a new target directory, is looked up by
reading the whole folder).

Wine gives its programs the Temp of the prefix's registry, so the contenders share that
folder: each one's untimed prepare step puts it into its own state (and puts back the ended
runs' folders that the previous run removed, at most 16 per run).

    python3 sweep_cost.py prepare STATE TEMP     the prepare step (STATE: empty, unrelated, ended)
"""
import os
import shutil
import statistics
import sys

import timing

UNRELATED_COUNT = 5000
ENDED_COUNT = 100
UNRELATED_PREFIX = "korvel_bench_unrelated_"
# The default directory spec's names, {TEMP}\onefile_{PID}_{TIME_US}_{RANDOM}, start so.
ENDED_PREFIX = "onefile_bench_ended_"
RUN_MARKER = ".korvel-run"
ENDED_LIBRARY_BYTES = 64 * 1024
STATES = ("empty", "unrelated", "ended")


def _folders(temp, prefix):
    return {name for name in os.listdir(temp) if name.startswith(prefix)}


def prepare(state, temp):
    """Brings `temp` into `state`: only that state's folders, all of them."""
    wanted = {"empty": (), "unrelated": (UNRELATED_PREFIX,), "ended": (ENDED_PREFIX,)}[state]
    for prefix in (UNRELATED_PREFIX, ENDED_PREFIX):
        if prefix not in wanted:
            for name in _folders(temp, prefix):
                shutil.rmtree(os.path.join(temp, name), ignore_errors=True)
    if state == "unrelated":
        present = _folders(temp, UNRELATED_PREFIX)
        for index in range(UNRELATED_COUNT):
            name = f"{UNRELATED_PREFIX}{index:05d}"
            if name not in present:
                os.mkdir(os.path.join(temp, name))
    elif state == "ended":
        present = _folders(temp, ENDED_PREFIX)
        for index in range(ENDED_COUNT):
            name = f"{ENDED_PREFIX}{index:03d}"
            folder = os.path.join(temp, name)
            if name in present and os.path.exists(os.path.join(folder, RUN_MARKER)):
                continue
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "app_main.dll"), "wb") as library:
                library.write(bytes(ENDED_LIBRARY_BYTES))
            open(os.path.join(folder, RUN_MARKER), "wb").close()


# A directory spec without a sweep (its last component starts with a per-run key), for the control.
UNSWEPT_SPEC = "{TEMP}\\{PID}_{TIME_US}_{RANDOM}"
# Contender: (Temp state, launcher: the default spec's or the control's).
CONTENDERS = {"temp_empty": ("empty", "default"), "temp_unrelated": ("unrelated", "default"),
              "temp_unrelated_unswept": ("unrelated", "unswept"), "temp_ended": ("ended", "default")}


def contenders(layout, launchers):
    script = os.path.abspath(__file__)
    return [timing.Contender(name, [layout.wine, launchers[launcher]],
                             prepare=f"python3 '{script}' prepare {state} '{layout.wine_temp}'", runs_per_round=3)
            for name, (state, launcher) in CONTENDERS.items()]


def measure(layout, launchers, rounds, log, after_failure):
    """Whole-run samples per contender; `launchers` maps "default" and "unswept" to the
    packed near-empty applications. Leaves the Temp empty of the bench's folders."""
    samples = timing.hyperfine_rounds(contenders(layout, launchers), rounds,
                                      os.path.join(layout.results, "hyperfine_sweep"), log, after_failure)
    prepare("empty", layout.wine_temp)
    return samples


def summary_lines(times, failed):
    """The medians and ratios; the unrelated folders' target is within 5 % of the empty Temp."""
    median = {name: statistics.median(times[name]) for name in CONTENDERS}
    labels = {"temp_empty": "empty Temp", "temp_unrelated": f"{UNRELATED_COUNT:,} unrelated folders in Temp",
              "temp_unrelated_unswept": "the same, spec without a sweep (control)",
              "temp_ended": f"{ENDED_COUNT} ended runs' folders in Temp"}
    lines = [f"{'Sweep of ended runs (near-empty whole runs, hyperfine)':<52}{'runs':>5}{'min ms':>10}{'median ms':>11}"]
    for name in CONTENDERS:
        values = times[name]
        lines.append(f"  {labels[name]:<50}{len(values):>5}{min(values) * 1e3:>10.1f}{median[name] * 1e3:>11.1f}")
    unrelated = median["temp_unrelated"] / median["temp_empty"]
    lines.append(f"  {'PASS' if unrelated <= 1.05 else 'MISS'}  {'sweep: 5,000 unrelated folders / empty Temp':<46} "
                 f"{unrelated:>18.3f}   target <= 1.05 (median)")
    failed_total = sum(failed.values())
    lines.append(f"        for information: the same / the control without a sweep "
                 f"{median['temp_unrelated'] / median['temp_unrelated_unswept']:.3f}; the control / empty Temp "
                 f"{median['temp_unrelated_unswept'] / median['temp_empty']:.3f}; {ENDED_COUNT} ended runs' folders / "
                 f"empty Temp {median['temp_ended'] / median['temp_empty']:.3f} (at most 16 removed per run)"
                 f"{f'; {failed_total} failed runs left out' if failed_total else ''}")
    return lines


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] != "prepare" or sys.argv[2] not in STATES:
        sys.exit(__doc__)
    prepare(sys.argv[2], sys.argv[3])
