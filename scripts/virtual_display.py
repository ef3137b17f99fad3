"""A virtual X server (Xvfb) on a free display, for what must be shown to be seen: the window
tests (tests/window/) and the splash image's bench row (bench/splash_cost.py).

    server, display = start_virtual_display(1024, 768)   # display: ":N", for DISPLAY
"""
import os
import subprocess

# WINEDLLOVERRIDES for wine on a display: scripts/wine-env.sh's without its display-less
# setting, so that wine's desktop process (explorer.exe) runs and draws the windows.
WINE_OVERRIDES_ON_A_DISPLAY = "mscoree,mshtml="


def start_virtual_display(width, height):
    """Starts Xvfb with a 24-bit screen of width x height on the first free display; returns the
    server's process and the display's name once the server takes connections."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        piece = os.read(read_end, 16)
        if not piece:
            os.close(read_end)
            raise RuntimeError("Xvfb did not start")
        number += piece
    os.close(read_end)
    return server, ":" + number.decode().strip()
