#!/usr/bin/env python3
"""What a person sees of the splash image and the failure dialog, on a real display: packed
executables run under wine's X11 driver on a virtual X server (Xvfb) of their own, with a wine
prefix and server of their own, so that the other tests' display-less wine is left as it is.
Windows are listed with xdotool and xwininfo, screenshots taken with ImageMagick's import and kept
in the artefact folder; colours are compared exactly (a 24-bit display, opaque images).

    window_test.py KORVEL_PACK WINDOW_APP_DLL MISSING_IMPORT_DLL TEMPLATE_DIR PREFIX_SOURCE WORK_DIR OBJDUMP

WINDOW_APP_DLL is the fixture main library (fixtures/window_app.cpp), MISSING_IMPORT_DLL one that
the child cannot load (fixtures/missing_import_app.cpp); PREFIX_SOURCE the project's
wine prefix, copied once into WORK_DIR/prefix; the screenshots go to WORK_DIR/artefacts.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import make_images  # noqa: E402
from virtual_display import WINE_OVERRIDES_ON_A_DISPLAY, start_virtual_display  # noqa: E402

SCREEN = (1024, 768)
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
APP_COLOUR = (0x20, 0xC0, 0x40)  # fixtures/window_app.cpp's kWindowColour
CACHE_NAME = "korvel_window_test"
STEP_TIMEOUT = 60  # seconds for any one thing to show or go
SPLASH_DELAY = 3.0  # seconds, the delayed variant's --splash-delay

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAILED: " + text, flush=True)
    return condition


def wait_until(predicate, timeout=STEP_TIMEOUT, interval=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(interval)
    return predicate()


class Display:
    """Xvfb, a wine server for the test's prefix, and the X tools pointed at them."""

    def __init__(self, work, prefix_source):
        self.work = work
        self.artefacts = os.path.join(work, "artefacts")
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.prefix = os.path.join(work, "prefix")
        if not os.path.exists(os.path.join(self.prefix, ".korvel-ready")):
            shutil.rmtree(self.prefix, ignore_errors=True)
            subprocess.run(["cp", "-a", "--reflink=auto", prefix_source, self.prefix], check=True)
            # The token of the source prefix's own server (scripts/wine-server.sh) is not this copy's.
            if os.path.exists(os.path.join(self.prefix, ".korvel-server")):
                os.remove(os.path.join(self.prefix, ".korvel-server"))
        self.xvfb, display = start_virtual_display(*SCREEN)
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES=WINE_OVERRIDES_ON_A_DISPLAY,
                        DISPLAY=display, LC_ALL="C.UTF-8")
        subprocess.run([WINESERVER, "-p"], env=self.env, check=True)
        subprocess.run([WINE, "wineboot"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, stderr=subprocess.DEVNULL)
        self.xvfb.terminate()
        self.xvfb.wait()

    def windows(self, name):
        """The mapped X windows whose title is exactly `name`."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], env=self.env,
                               capture_output=True, text=True).stdout.split()
        return [int(w) for w in found]

    def geometry(self, window):
        info = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                              text=True).stdout
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def screenshot(self, name):
        """The screen's pixels, also kept as artefacts/NAME.png; a function of (x, y) to (r, g, b)."""
        raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.env,
                             capture_output=True, check=True).stdout
        subprocess.run(["convert", "-size", "%dx%d" % SCREEN, "-depth", "8", "rgb:-",
                        os.path.join(self.artefacts, name + ".png")], input=raw, env=self.env, check=True)
        return lambda x, y: tuple(raw[3 * (y * SCREEN[0] + x):3 * (y * SCREEN[0] + x) + 3])

    def wine_path(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def start(self, executable, *arguments):
        return subprocess.Popen([WINE, executable, *arguments], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)


class Run:
    """One start of a packed executable in a mode of the fixture library, paced through its folder."""

    def __init__(self, display, executable, mode):
        self.folder = os.path.join(display.work, "runs", os.path.basename(executable) + "-" + mode)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        self.process = display.start(executable, mode, display.wine_path(self.folder))

    def has(self, name):
        return os.path.exists(os.path.join(self.folder, name))

    def tell(self, name):
        open(os.path.join(self.folder, name), "w").close()

    def finish(self):
        self.tell("release")
        out, err = self.process.communicate(timeout=STEP_TIMEOUT)
        return self.process.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def pattern_shows(pixel, left, top, what):
    """Whether the middle of each quarter of the splash at (left, top) has the quarter's colour."""
    width, height = make_images.WIDTH, make_images.HEIGHT
    points = ((width // 4, height // 4), (3 * width // 4, height // 4), (width // 4, 3 * height // 4),
              (3 * width // 4, 3 * height // 4))
    seen = [pixel(left + x, top + y) for x, y in points]
    expected = [make_images.colour_at(x, y) for x, y in points]
    return check(seen == expected, "%s: the splash's quarters show %s, not %s" % (what, seen, expected))


def splash_shows_and_goes(display, packed):
    """The first start with a large payload: the pattern while it unpacks, gone with the app's window."""
    run = Run(display, packed["splash"], "window")
    check(wait_until(lambda: display.windows("splash")), "no splash window titled 'splash' was listed")
    unpacking = not run.has("started")
    pixel = display.screenshot("splash_while_unpacking")
    check(unpacking, "the application had started before the splash's screenshot: not taken while unpacking")
    windows = display.windows("splash")
    if windows:
        left, top, width, height = display.geometry(windows[0])
        check((width, height) == (make_images.WIDTH, make_images.HEIGHT), "the splash is %dx%d" % (width, height))
        check((left, top) == ((SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2),
              "the splash is at %d,%d, not in the middle of the screen" % (left, top))
        pattern_shows(pixel, left, top, "while unpacking")
    check(wait_until(lambda: run.has("started")), "the application did not start")
    check(display.windows("splash"), "the splash went before the application showed a window")
    run.tell("show")
    check(wait_until(lambda: display.windows("Window fixture")), "the application's window did not show")
    check(wait_until(lambda: not display.windows("splash")), "the splash stayed after the application's window showed")
    app_windows = display.windows("Window fixture")
    pixel = display.screenshot("application_window")
    if app_windows:
        left, top, _, _ = display.geometry(app_windows[0])
        check(pixel(left + 10, top + 10) == APP_COLOUR, "the application's window does not show its colour")
    code, _, _ = run.finish()
    check(code == 0, "the splash run ended with %d" % code)


def application_closes_splash(display, packed):
    """Without a time limit the splash stays while the application shows nothing, until it calls
    korvel_close_splash(); a BMP image."""
    run = Run(display, packed["close"], "quiet")
    check(wait_until(lambda: run.has("started")), "the application did not start")
    time.sleep(1.5)
    windows = display.windows("close")
    pixel = display.screenshot("bmp_splash_without_time_limit")
    if check(windows, "the splash without a time limit went while the application showed nothing"):
        left, top, _, _ = display.geometry(windows[0])
        pattern_shows(pixel, left, top, "a BMP splash")
    run.finish()
    run = Run(display, packed["close"], "close-splash")
    check(wait_until(lambda: run.has("closed")), "the application did not call korvel_close_splash()")
    check(wait_until(lambda: not display.windows("close"), timeout=5),
          "the splash stayed after korvel_close_splash()")
    code, _, _ = run.finish()
    check(code == 0, "the close-splash run ended with %d" % code)


def timeout_closes_splash(display, packed):
    """--splash-timeout 1: gone about a second after the application started, while it runs."""
    run = Run(display, packed["timeout"], "quiet")
    check(wait_until(lambda: run.has("started")), "the application did not start")
    check(wait_until(lambda: not display.windows("timeout"), timeout=6),
          "the splash stayed beyond its timeout of 1 s")
    check(run.process.poll() is None, "the application ended before the timeout was seen")
    run.finish()


def watch_for(display, title, seconds):
    """The windows titled `title` that were listed at any time in the next `seconds`."""
    seen = set()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        seen |= set(display.windows(title))
        time.sleep(0.05)
    return seen


def delayed_splash(display, packed):
    """With a delay, a start whose application shows its window or closes the splash within it
    never shows the splash; one that shows nothing gets it once the delay has passed."""
    started = time.monotonic()
    run = Run(display, packed["delayed"], "window")
    run.tell("show")
    check(wait_until(lambda: run.has("shown")), "the application did not show its window")
    shown_after = time.monotonic() - started
    seen = watch_for(display, "delayed", started + SPLASH_DELAY + 1.5 - time.monotonic())
    if shown_after < SPLASH_DELAY - 0.5:  # else the machine was too slow for the case to tell
        check(not seen and not run.has("splash-seen"), "the splash showed although the application's window "
                                                       "showed %.1f s after the start, within the delay" % shown_after)
    run.finish()

    started = time.monotonic()
    run = Run(display, packed["delayed"], "close-splash")
    check(wait_until(lambda: run.has("closed")), "the application did not call korvel_close_splash()")
    seen = watch_for(display, "delayed", started + SPLASH_DELAY + 1.5 - time.monotonic())
    check(not seen and not run.has("splash-seen"),
          "the splash showed after the application had closed it before its delay")
    run.finish()

    started = time.monotonic()
    run = Run(display, packed["delayed"], "quiet")
    check(wait_until(lambda: display.windows("delayed")), "the splash did not show once its delay had passed")
    check(wait_until(lambda: run.has("splash-seen"), timeout=5), "the application did not see the splash")
    shown_after = time.monotonic() - started
    check(shown_after >= SPLASH_DELAY, "the splash showed %.2f s after the start, before its delay of %.1f s"
          % (shown_after, SPLASH_DELAY))
    windows = display.windows("delayed")
    pixel = display.screenshot("splash_after_its_delay")
    if windows:
        left, top, _, _ = display.geometry(windows[0])
        pattern_shows(pixel, left, top, "after its delay")
    run.finish()


def control_event_hides_splash(display, packed):
    """Ctrl+C, as wine delivers it to a console process (SIGINT), while the splash shows and the
    child runs: the console control handler hides the splash at once, while the launcher still
    gives the child its grace time, and the run then ends."""
    run = Run(display, packed["consolesplash"], "quiet")
    check(wait_until(lambda: run.has("started")), "the application did not start")
    check(wait_until(lambda: display.windows("consolesplash")), "the console executable showed no splash")
    run.process.send_signal(signal.SIGINT)
    check(wait_until(lambda: not display.windows("consolesplash"), timeout=2),
          "the splash stayed after the control event")
    check(run.process.poll() is None, "the launcher ended before the child's grace time; the handler did not run")
    ended(run.process)
    run.tell("release")


def cached_start_shows_nothing(display, packed):
    """A cache-mode start shows the splash when it unpacks, and a reused start never."""
    cache = os.path.join(display.prefix, "drive_c", "users")
    for root, folders, _ in os.walk(cache):
        if CACHE_NAME in folders:
            shutil.rmtree(os.path.join(root, CACHE_NAME))
    run = Run(display, packed["cached"], "window")
    check(wait_until(lambda: run.has("started")), "the first cached start did not start the application")
    check(display.windows("cached"), "the first cached start, which unpacks, showed no splash")
    run.tell("show")
    check(wait_until(lambda: not display.windows("cached")), "the first cached start's splash stayed")
    run.finish()
    run = Run(display, packed["cached"], "quiet")
    seen = []
    end = time.monotonic() + STEP_TIMEOUT
    while time.monotonic() < end and not run.has("started"):
        seen += display.windows("cached")
    for _ in range(20):
        seen += display.windows("cached")
        time.sleep(0.05)
    check(run.has("started"), "the second cached start did not start the application")
    check(not seen, "the reused cached start showed a splash")
    run.finish()


def no_splash_no_window(display, packed, templates, objdump):
    """Without --splash no window at all, and the launcher imports no window library."""
    before = set(visible_windows(display))
    run = Run(display, packed["plain"], "quiet")
    appeared = set()
    end = time.monotonic() + STEP_TIMEOUT
    while time.monotonic() < end and not run.has("started"):
        appeared |= set(visible_windows(display)) - before
    time.sleep(0.5)
    appeared |= set(visible_windows(display)) - before
    check(run.has("started"), "the plain start did not start the application")
    check(not appeared, "a start without --splash showed windows %s" % sorted(appeared))
    run.finish()
    for template in ("launcher-gui.exe", "launcher-console.exe"):
        headers = subprocess.run([objdump, "-p", os.path.join(templates, template)], capture_output=True,
                                 text=True, check=True).stdout
        dlls = sorted(line.split(":", 1)[1].strip() for line in headers.splitlines() if "DLL Name:" in line)
        check(dlls == ["KERNEL32.dll", "msvcrt.dll"], "%s imports %s" % (template, dlls))


def visible_windows(display):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ".*"], env=display.env,
                           capture_output=True, text=True).stdout.split()
    return [int(w) for w in found]


def press_enter(display, title):
    """Enter, as a person presses it, in the window titled `title` (the dialog's OK button)."""
    windows = display.windows(title)
    if windows:
        subprocess.run(["xdotool", "windowfocus", "--sync", str(windows[0])], env=display.env)
        subprocess.run(["xdotool", "key", "Return"], env=display.env)


def ended(process):
    """The output of `process` once it has ended; ended by force after the step's time."""
    try:
        return process.communicate(timeout=STEP_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.communicate()


def failure_dialog(display, packed):
    """--error-dialog: the failure's line in a dialog after it was written; Enter ends it with 2.
    Without the option, or in a console executable, which has its console, the same failure shows
    nothing."""
    for name, dialog in (("dialog", True), ("nodialog", False), ("consoledialog", False)):
        fixed = os.path.join(os.path.dirname(packed[name]), name + "_run")
        os.makedirs(fixed, exist_ok=True)  # "Error, target directory already exists."
        before = set(visible_windows(display))
        process = display.start(packed[name], "quiet", "unused")
        title = name + ".exe"
        if dialog:
            check(wait_until(lambda: display.windows(title)), "no dialog titled '%s' was listed" % title)
            time.sleep(0.5)  # drawn
            display.screenshot("failure_dialog")
            check(process.poll() is None, "the launcher ended while its dialog showed")
            press_enter(display, title)
        out, err = ended(process)
        check(process.returncode == 2, "%s ended with %s, not 2" % (name, process.returncode))
        check(out == b"Error, target directory already exists.\r\n", "%s wrote %r" % (name, out))
        if not dialog:
            appeared = set(visible_windows(display)) - before
            check(not appeared, "a failure without --error-dialog showed windows %s" % sorted(appeared))


def child_failure_dialog(display, packed):
    """A failure in child mode (the main library cannot be loaded) shows the child's dialog, which
    as the child's first window closes the parent's splash; Enter ends both with exit code 2."""
    process = display.start(packed["childfail"])
    check(wait_until(lambda: display.windows("childfail.exe")), "no dialog of the failing child was listed")
    check(wait_until(lambda: not display.windows("childfail"), timeout=5), "the splash stayed over the child's dialog")
    time.sleep(0.5)
    display.screenshot("child_failure_dialog")
    press_enter(display, "childfail.exe")
    out, err = ended(process)
    check(process.returncode == 2, "the failing child's run ended with %s, not 2" % process.returncode)
    check(err.startswith(b"Error, load DLL. ([Error 126]"), "the failing child wrote %r %r" % (out, err))


def pack_all(korvel_pack, library, missing_import, work):
    images = os.path.join(work, "images")
    make_images.write_images(images)
    small = os.path.join(work, "small_app")
    large = os.path.join(work, "large_app")
    for folder in (small, large):
        os.makedirs(folder, exist_ok=True)
        shutil.copy(library, folder)
    bulk = os.path.join(large, "bulk.bin")
    if not os.path.exists(bulk):
        with open(bulk, "wb") as out:  # about 150 MB that does not compress: seconds to unpack
            for _ in range(150):
                out.write(os.urandom(1 << 20))
    packed_dir = os.path.join(work, "packed")
    os.makedirs(packed_dir, exist_ok=True)
    main = os.path.basename(library)
    variants = {
        "splash": (large, ["--splash", os.path.join(images, "pattern.png"), "--splash-timeout", "0", "--splash-delay", "0"]),
        "close": (small, ["--splash", os.path.join(images, "pattern.bmp"), "--splash-timeout", "0", "--splash-delay", "0"]),
        "timeout": (small, ["--splash", os.path.join(images, "pattern_alpha.png"), "--splash-timeout", "1", "--splash-delay", "0"]),
        "cached": (small, ["--splash", os.path.join(images, "pattern.png"), "--splash-timeout", "0", "--splash-delay", "0", "--cache",
                           "--cache-name", CACHE_NAME]),
        "delayed": (small, ["--splash", os.path.join(images, "pattern.png"), "--splash-timeout", "0",
                            "--splash-delay", str(int(SPLASH_DELAY * 1000))]),
        "consolesplash": (small, ["--splash", os.path.join(images, "pattern.png"), "--splash-timeout", "0",
                                  "--splash-delay", "0", "--console"]),
        "plain": (small, []),
        "dialog": (small, ["--error-dialog", "--directory-spec", "{PROGRAM_DIR}\\dialog_run"]),
        "nodialog": (small, ["--directory-spec", "{PROGRAM_DIR}\\nodialog_run"]),
        "consoledialog": (small, ["--error-dialog", "--console", "--directory-spec", "{PROGRAM_DIR}\\consoledialog_run"]),
    }
    packed = {}
    for name, (folder, options) in variants.items():
        packed[name] = os.path.join(packed_dir, name + ".exe")
        subprocess.run([korvel_pack, "--input", folder, "--main", main, "--output", packed[name], "--level", "1",
                        "--quiet", *options], check=True)
    failing = os.path.join(work, "failing_app")
    os.makedirs(failing, exist_ok=True)
    shutil.copy(missing_import, failing)
    packed["childfail"] = os.path.join(packed_dir, "childfail.exe")
    subprocess.run([korvel_pack, "--input", failing, "--main", os.path.basename(missing_import), "--output",
                    packed["childfail"], "--level", "1", "--quiet", "--allow-missing-dlls", "--error-dialog",
                    "--splash", os.path.join(images, "pattern.png"), "--splash-timeout", "0", "--splash-delay", "0"],
                   check=True)
    return packed


def main():
    korvel_pack, library, missing_import, templates, prefix_source, work, objdump = sys.argv[1:8]
    prefix_source = os.environ.get("KORVEL_WINEPREFIX", prefix_source)  # as scripts/wine-env.sh takes it
    os.makedirs(work, exist_ok=True)
    for tool in ("Xvfb", "xdotool", "xwininfo", "import", "convert"):
        if not shutil.which(tool):
            raise SystemExit("window_test: %s is missing: scripts/bootstrap.sh installs it" % tool)
    packed = pack_all(korvel_pack, library, missing_import, work)
    display = Display(work, prefix_source)
    try:
        for case in (splash_shows_and_goes, application_closes_splash, timeout_closes_splash, delayed_splash,
                     control_event_hides_splash, cached_start_shows_nothing, failure_dialog, child_failure_dialog):
            print("case: " + case.__name__, flush=True)
            case(display, packed)
        print("case: no_splash_no_window", flush=True)
        no_splash_no_window(display, packed, templates, objdump)
    finally:
        display.close()
    print("screenshots in " + display.artefacts)
    if failures:
        raise SystemExit("%d checks failed" % len(failures))


if __name__ == "__main__":
    main()
