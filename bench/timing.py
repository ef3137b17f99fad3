"""Repeated, interleaved runs of the contenders.

Whole runs are timed by hyperfine from outside wine. Every round gives each contender a
few runs in turn, so a slow patch of the machine falls on all of them alike; the rounds'
exported times are merged. Phase timings come from the measure wrapper, which runs the
packed launcher inside wine and reports the precise system times around it next to what
the main library noted.

Every timed run starts a moment after the previous one has ended: under wine a process
that starts right behind another one's end is slowed in its own start-up (a trivial
executable took 67 ms instead of 14 back to back, the near-empty launcher 134 instead of
47, and its child too), which would measure the runs' overlap with each other rather than
one start as a user makes it.
"""
import json
import os
import shlex
import statistics
import subprocess
import time
from dataclasses import dataclass, field

SETTLE_SECONDS = 0.2


@dataclass
class Contender:
    name: str
    argv: list
    prepare: str = ""  # shell command hyperfine runs, untimed, before each run
    runs_per_round: int = 3


@dataclass
class Sample:
    times: list = field(default_factory=list)
    failed_runs: int = 0  # runs that ended with a non-zero exit code; not in `times`

    @property
    def minimum(self):
        return min(self.times)

    @property
    def median(self):
        return statistics.median(self.times)


def hyperfine_rounds(contenders, rounds, json_folder, log, after_failure=None):
    os.makedirs(json_folder, exist_ok=True)
    samples = {c.name: Sample() for c in contenders}
    for round_index in range(rounds):
        hyperfine_round(contenders, round_index, json_folder, samples, log, after_failure)
        log(f"  round {round_index + 1}/{rounds} done")
    return samples


def hyperfine_round(contenders, round_index, json_folder, samples, log, after_failure=None, warmup=True):
    """One round: each contender its runs in turn, the order rotated by the round's index so
    that no contender always runs right after the same one. Adds to `samples`. The first
    round starts each contender with an untimed run, unless `warmup` is false."""
    os.makedirs(json_folder, exist_ok=True)
    shift = round_index % len(contenders)
    for contender in contenders[shift:] + contenders[:shift]:
        export = os.path.join(json_folder, f"{contender.name}.round{round_index}.json")
        command = [
            "hyperfine", "--shell=none", "--style", "none",
            "--runs", str(contender.runs_per_round),
            # A failed run is counted and left out rather than ending the whole bench.
            "--ignore-failure",
            "--warmup", "1" if round_index == 0 and warmup else "0",
            "--export-json", export,
        ]
        prepare = f"{contender.prepare}; sleep {SETTLE_SECONDS}" if contender.prepare else f"sleep {SETTLE_SECONDS}"
        command += ["--prepare", f"sh -c {shlex.quote(prepare)}"]
        command.append(" ".join(shlex.quote(a) for a in contender.argv))
        # hyperfine's warnings (a slow first run, outliers) go to a log beside the exports.
        with open(os.path.join(json_folder, "hyperfine.log"), "a") as warnings:
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=warnings)
        with open(export) as exported:
            result = json.load(exported)["results"][0]
        sample = samples.setdefault(contender.name, Sample())
        for seconds, exit_code in zip(result["times"], result["exit_codes"]):
            if exit_code == 0:
                sample.times.append(seconds)
            else:
                sample.failed_runs += 1
                log(f"  {contender.name}: a run ended with exit code {exit_code}")
                if after_failure:
                    after_failure()


def run_measured(wine, measure_exe, program, poll_memory=False, arguments=()):
    """One run of `program` (a Windows path) under the measure wrapper: its "key value"
    lines as integers, and the wrapper's own complaint (empty when it had none)."""
    command = [wine, measure_exe] + (["--poll-memory"] if poll_memory else []) + [program, *arguments]
    time.sleep(SETTLE_SECONDS)
    # Not check=True: under load wine now and then fails to create a process at all
    # (error 1359), the wrapper's program included; that is one failed run, not the end.
    result = subprocess.run(command, capture_output=True, text=True)
    values = {}
    for line in result.stdout.splitlines():
        key, _, value = line.partition(" ")
        if value.strip().isdigit():
            values[key] = int(value)
    complaint = "" if result.returncode == 0 else result.stderr.strip() or f"measure exit {result.returncode}"
    return values, complaint


def measured_rounds(wine, measure_exe, programs, runs, poll_memory, log, after_failure=None,
                    noted_key="run_code_entered"):
    """`runs` interleaved measured runs of each program in `programs` (name -> path). A run
    that fails, or after which `noted_key` was not noted, is logged, counted and left out;
    `after_failure` then clears what it may have left. Returns the records per program
    and the number of failed runs."""
    records = {name: [] for name in programs}
    failed = 0
    for run_index in range(runs):
        order = list(programs.items())
        if run_index % 2:
            order.reverse()
        for name, path in order:
            values, complaint = run_measured(wine, measure_exe, path, poll_memory)
            if values.get("exit_code") == 0 and noted_key in values:
                records[name].append(values)
            else:
                failed += 1
                log(f"  {name}: a measured run failed: {complaint or values}")
                if after_failure:
                    after_failure()
    log(f"  {runs} measured runs of {', '.join(programs)}{' with memory polling' if poll_memory else ''} done")
    return records, failed


TICKS_PER_SECOND = 10_000_000  # FILETIME counts 100 ns steps


def phase(records, begin, end):
    """The time between two noted moments, per run, in seconds."""
    return Sample([(r[end] - r[begin]) / TICKS_PER_SECOND for r in records])
