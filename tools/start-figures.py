#!/usr/bin/env python3
"""Measures a desktop program's start from outside, as a person sees it.

Each run gets a desktop of its own: a virtual X display, a private session bus and a copy of a
prepared home folder. From the moment the program's process starts, the screen is grabbed every few
milliseconds; the window counts as settled once the screen has not changed for --settle-ms, and the
figure is the time of the last change. Memory is the peak resident size, summed over the program's
own processes, and over those together with every service the session bus started for it.

  tools/start-figures.py --home FOLDER [--runs 5] [--settle-ms 1500] [--env NAME=VALUE ...] -- program args

Prints one line a run and the medians; exits non-zero when a run never drew anything.
"""
import argparse
import ctypes
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 1280, 1024


class XImage(ctypes.Structure):
    """The head of Xlib's XImage, up to the function that frees it (XDestroyImage is a macro)."""

    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class Screen:
    """Grabs the root window of an X display through Xlib."""

    ZPixmap = 2

    def __init__(self, display_name):
        self.xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.c_void_p
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.display = self.xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display_name)
        self.root = self.xlib.XDefaultRootWindow(self.display)

    def pixels(self):
        """The screen as rows of 32-bit pixels (blue, green, red, unused), or None."""
        image = self.xlib.XGetImage(self.display, self.root, 0, 0, WIDTH, HEIGHT, 0xFFFFFFFF, self.ZPixmap)
        if not image:
            return None
        fields = ctypes.cast(image, ctypes.POINTER(XImage)).contents
        data = ctypes.string_at(fields.data, fields.bytes_per_line * HEIGHT)
        fields.destroy_image(image)
        return data

    @staticmethod
    def save_png(path, data):
        rows = b"".join(b"\0" + bytes(data[y * WIDTH * 4 + x * 4 + c] for x in range(WIDTH) for c in (2, 1, 0))
                        for y in range(HEIGHT))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as png:
            png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def is_caret_blink(before, after):
    """Whether the only change is a text caret's blink: a few pixels wide, a line of text tall.
    A caret in a focused field blinks for as long as it has the focus, and the screen would never settle."""
    if not before or not after or len(before) != len(after):
        return False
    row = len(before) // HEIGHT
    rows = [y for y in range(HEIGHT) if before[y * row:(y + 1) * row] != after[y * row:(y + 1) * row]]
    if not rows or rows[-1] - rows[0] > 40:
        return False
    columns = [x for y in rows for x in range(WIDTH)
               if before[y * row + 4 * x:y * row + 4 * x + 4] != after[y * row + 4 * x:y * row + 4 * x + 4]]
    return bool(columns) and max(columns) - min(columns) <= 3


def start_display(started_processes):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                             "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    started_processes.append(xvfb)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("the virtual display did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def processes_marked(marker):
    """Every process whose environment carries the run's marker."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if marker in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_run(args, command, number):
    scratch = tempfile.mkdtemp(prefix="start-figures-")
    marker = f"START_FIGURES_RUN={os.getpid()}-{number}".encode()
    started_processes = []
    try:
        return measure(args, command, number, scratch, marker, started_processes)
    finally:
        # Whatever happened, nothing of the run's desktop is left running: the services the bus
        # started carry the marker, the rest was started here.
        for pid in processes_marked(marker):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        for process in started_processes:
            process.kill()
            process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def measure(args, command, number, scratch, marker, started_processes):
    home = os.path.join(scratch, "home")
    shutil.copytree(args.home, home, symlinks=True)
    runtime = os.path.join(scratch, "run")
    os.mkdir(runtime, 0o700)
    environment = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "XDG_", "WAYLAND"))}
    environment.update({"HOME": home, "XDG_RUNTIME_DIR": runtime,
                        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                        "START_FIGURES_RUN": marker.decode().split("=", 1)[1]})
    for setting in args.env:
        name, _, value = setting.partition("=")
        environment[name] = value

    xvfb, display = start_display(started_processes)
    environment["DISPLAY"] = display
    # A session bus, and a bus of the same kind where programs look for the system's.
    for address in ("DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS"):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], env=environment,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        started_processes.append(bus)
        environment[address] = bus.stdout.readline().strip()
    keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], env=environment,
                             input="start-figures", text=True, capture_output=True)
    for line in keyring.stdout.splitlines():
        name, _, value = line.partition("=")
        if name:
            environment[name] = value
    before = set(processes_marked(marker))

    screen = Screen(display)
    empty = zlib.crc32(screen.pixels() or b"")
    frames = []
    started = time.monotonic()
    with open(os.path.join(args.logs, f"run-{number + 1}.log"), "w") if args.logs else open(os.devnull, "w") as log:
        program = subprocess.Popen(command, env=environment, stdout=log, stderr=log, start_new_session=True)
    started_processes.insert(0, program)
    last, last_change, drawn = empty, None, False
    last_pixels = None
    peak_program = peak_all = 0
    while True:
        now = time.monotonic()
        pixels = screen.pixels()
        current = zlib.crc32(pixels) if pixels else 0
        if current != last and is_caret_blink(last_pixels, pixels):
            last = current
        elif current != last:
            last, last_change = current, now - started
            if args.frames:
                frames.append((last_change, pixels))
            drawn = drawn or current != empty
        own = descendants(program.pid)
        peak_program = max(peak_program, sum(resident_kib(pid) for pid in own))
        services = [pid for pid in processes_marked(marker) if pid not in before and pid not in own]
        peak_all = max(peak_all, peak_program, sum(resident_kib(pid) for pid in own + services))
        last_pixels = pixels
        if drawn and now - started - last_change >= args.settle_ms / 1000:
            break
        if now - started > args.timeout or program.poll() is not None:
            drawn = False
            break
        time.sleep(0.01)

    if drawn and args.screenshot:
        Screen.save_png(args.screenshot, last_pixels)
    for moment, pixels in frames:
        Screen.save_png(os.path.join(args.frames, f"run-{number + 1}-{moment:07.3f}s.png"), pixels)
    if not drawn:
        return None
    return last_change, peak_program / 1024, peak_all / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--home", required=True, help="the prepared home folder, copied for each run")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle-ms", type=int, default=1500)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--screenshot", help="a PNG file that keeps the settled screen of the last run")
    parser.add_argument("--frames", help="a folder that keeps the screen at each change, named by its time")
    parser.add_argument("--logs", help="a folder that keeps each run's output")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no program to start")

    # The folders that keep what the runs leave are made before any desktop is started.
    for folder in (args.logs, args.frames, args.screenshot and os.path.dirname(os.path.abspath(args.screenshot))):
        if folder:
            os.makedirs(folder, exist_ok=True)

    results = []
    for number in range(args.runs):
        result = one_run(args, command, number)
        if result is None:
            print(f"run {number + 1}: FAILED, the program drew nothing or ended", flush=True)
            return 1
        print(f"run {number + 1}: settled {result[0]:.3f} s, peak {result[1]:.0f} MiB, "
              f"with its services {result[2]:.0f} MiB", flush=True)
        results.append(result)
    settled, program, everything = zip(*results)
    print(f"median: settled {statistics.median(settled):.3f} s (spread {min(settled):.3f}-{max(settled):.3f}), "
          f"peak {statistics.median(program):.0f} MiB, with its services {statistics.median(everything):.0f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
