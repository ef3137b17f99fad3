"""The splash image's cost: the reference application's per-run start packed with --splash
(docs/splash.png) against the same start without, in interleaved rounds of whole runs. All run
on a virtual X server (Xvfb), so that a splash is really shown by wine's X11 driver; the run
without a splash loads no window library at all.

Target: the per-run start with a splash (its default delay) within 1.03 x the one without. Beside
it, the same start with the splash shown at once (--splash-delay 0), and the floor of any first
window under wine: a GUI program that shows one layered window (window_floor) against one that
does nothing (trivial_gui).
"""
import os
import statistics
import subprocess
import sys

import reference_app
import timing

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from virtual_display import WINE_OVERRIDES_ON_A_DISPLAY, start_virtual_display  # noqa: E402

SPLASH_IMAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "splash.png")


class VirtualDisplay:
    """An Xvfb of the bench's own, named in DISPLAY while it runs, with wine's desktop process on."""

    def __enter__(self):
        self.server, display = start_virtual_display(1280, 800)
        self.previous = {name: os.environ.get(name, "") for name in ("DISPLAY", "WINEDLLOVERRIDES")}
        os.environ["DISPLAY"] = display
        os.environ["WINEDLLOVERRIDES"] = WINE_OVERRIDES_ON_A_DISPLAY
        return self

    def __exit__(self, *_):
        os.environ.update(self.previous)
        self.server.terminate()
        self.server.wait()


def measure(layout, reference, per_run_exe, rounds, log, after_failure):
    """The rounds; returns the raw figures."""
    exe = os.path.join(layout.out, "splash_reference.exe")
    at_once_exe = os.path.join(layout.out, "splash_at_once_reference.exe")
    for output, options in ((exe, []), (at_once_exe, ["--splash-delay", "0"])):
        subprocess.run([layout.korvel_pack, "--input", reference.folder, "--main", reference_app.MAIN_LIBRARY,
                        "--output", output, "--splash", SPLASH_IMAGE, "--quiet", *options], check=True)
    contenders = [timing.Contender("launcher_reference", [layout.wine, per_run_exe]),
                  timing.Contender("splash_reference", [layout.wine, exe]),
                  timing.Contender("splash_at_once_reference", [layout.wine, at_once_exe]),
                  timing.Contender("trivial_gui", [layout.wine, layout.tool("trivial_gui.exe")]),
                  timing.Contender("window_floor", [layout.wine, layout.tool("window_floor.exe")])]
    with VirtualDisplay():
        for contender in contenders:
            result = subprocess.run(contender.argv, capture_output=True)
            if result.returncode != 0:
                raise RuntimeError(f"{contender.argv[-1]} ended with exit code {result.returncode}")
        whole = timing.hyperfine_rounds(contenders, rounds, os.path.join(layout.results, "hyperfine_splash"), log,
                                        after_failure)
    return {"whole_runs": {k: v.times for k, v in whole.items()},
            "failed_runs": {k: v.failed_runs for k, v in whole.items()}}


def summary_lines(raw):
    med = {name: statistics.median(times) * 1e3 for name, times in raw["whole_runs"].items() if times}
    lines = ["Splash image (hyperfine, median ms of whole runs on Xvfb, interleaved)"]
    for name in sorted(med):
        lines.append(f"  {name:<40}{len(raw['whole_runs'][name]):>5} runs {med[name]:>10.1f} ms")
    lines.append(f"  the splash's cost: {med['splash_reference'] - med['launcher_reference']:+.1f} ms with its delay, "
                 f"{med['splash_at_once_reference'] - med['launcher_reference']:+.1f} ms shown at once; the floor of "
                 f"one window under wine (window_floor above trivial_gui): "
                 f"{med['window_floor'] - med['trivial_gui']:+.1f} ms")
    ratio = med["splash_reference"] / med["launcher_reference"]
    verdict = "PASS" if ratio <= 1.03 else f"MISS by {100 * (ratio / 1.03 - 1):.1f} %"
    lines.append("Splash image target")
    lines.append(f"  {'per-run start with a splash / without (reference)':<66}{ratio:>7.3f} (target <= 1.03) {verdict}")
    at_once = med["splash_at_once_reference"] / med["launcher_reference"]
    lines.append(f"  {'  shown at once (--splash-delay 0) / without, for comparison':<66}{at_once:>7.3f}")
    return lines
