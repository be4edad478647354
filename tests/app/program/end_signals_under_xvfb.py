#!/usr/bin/python3
"""Requests to end from outside, as a desktop logging out (SIGTERM), a closed terminal (SIGHUP) or
Ctrl+C (SIGINT) sends them, to the program in a real window under Xvfb and to the command-line driver
of the engine (vxtransfer): a running transfer is cancelled as the Cancel button cancels it, the
process ends within a few seconds, and nothing of its temporaries stays; with no transfer running the
program just ends. Also the hints of the window: a long archive path shortened in its field shows the
whole path as the field's hint.

Usage: end_signals_under_xvfb.py <repository> <build folder> <folder for the stores and the
                                 screenshots> <the mutex holder> <vxtransfer, or "none">
"""

import os
import shutil
import signal
import subprocess
import sys
import time

from Xlib import X, display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_under_xvfb as ui  # noqa: E402 (its arguments are this script's first four)

VXTRANSFER = sys.argv[5]
SIGNALLED_WITHIN = 10  # seconds from the signal to the process's end


def left_over(folder):
    """What a transfer left in a folder: hidden part files and folders, the temporaries."""
    return [name for name in os.listdir(folder) if name.startswith(".")] if os.path.isdir(folder) else []


def ended_within(process, seconds):
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def program_signalled_during_export(root, sig):
    program = ui.Program(root)
    if not program.window:
        return
    archive = os.path.join(root, "out", "Big.vsprofile")
    if not ui.start_export(program, archive):
        return
    time.sleep(0.3)
    program.process.send_signal(sig)
    name = signal.Signals(sig).name
    status = program.wait(SIGNALLED_WITHIN)
    ui.check(status == 0, "the program did not end cleanly on %s during an export: %s" % (name, status))
    ui.check(os.listdir(program.tmp) == [], "%s left in the temporary folder: %s" % (name, os.listdir(program.tmp)))
    out = os.path.dirname(archive)
    ui.check(left_over(out) == [], "%s left in the destination: %s" % (name, left_over(out)))
    if os.path.exists(archive):
        ui.check(subprocess.run(["unzip", "-tq", archive], capture_output=True).returncode == 0, "a broken archive")


def program_signalled_at_rest(root, sig):
    program = ui.Program(root)
    if not program.window:
        return
    time.sleep(1)
    program.process.send_signal(sig)
    ui.check(program.wait(SIGNALLED_WITHIN) == 0,
             "the program did not end cleanly on %s with no transfer" % signal.Signals(sig).name)


def program_signalled_in_the_save_dialog(root, sig):
    """The file dialog is open: it gives way as its Cancel would, and the program ends."""
    program = ui.Program(root)
    if not program.window:
        return
    time.sleep(1)
    program.click(ui.BROWSE_EXPORT)
    if not ui.check(ui.wait_for(lambda: ui.xdotool("search", "--name", "Save Profile Archive"), 20), "no save dialog"):
        ui.close_and_wait(program, "after no save dialog came")
        return
    time.sleep(0.5)
    program.process.send_signal(sig)
    ui.check(program.wait(SIGNALLED_WITHIN) == 0,
             "the program did not end cleanly on %s with the save dialog open" % signal.Signals(sig).name)


def driver_signalled(source, target, sig, what):
    """vxtransfer exports the source's store (or imports its archive into the target), signalled once its
    temporaries exist."""
    tmp = os.path.join(target if what == "import" else source, "tmp")
    os.makedirs(tmp, exist_ok=True)
    archive = os.path.join(source, "out", "Big.vsprofile")
    if what == "import":
        run = ui.Driver(VXTRANSFER, "vxtransfer", os.path.join(target, "users", "me"), tmp, "import", archive, "3")
    else:
        shutil.rmtree(os.path.dirname(archive), ignore_errors=True)
        os.makedirs(os.path.dirname(archive))
        run = ui.Driver(VXTRANSFER, "vxtransfer", os.path.join(source, "users", "me"), tmp, "export", archive)
    process = run.process
    name = signal.Signals(sig).name
    if not ui.check(ui.wait_for(lambda: os.listdir(tmp) or process.poll() is not None, 60, 0.005)
                    and process.poll() is None, "vxtransfer %s ended before its temporaries were there" % what):
        process.wait()
        return
    # At once: a warm cache copies the whole archive in well under a second.
    process.send_signal(sig)
    status = ended_within(process, SIGNALLED_WITHIN)
    output = run.output()
    ui.check(status == 1 and output.rstrip().endswith(what.capitalize() + " cancelled."),
             "vxtransfer %s on %s: status %s, output ends %r" % (what, name, status, output[-200:]))
    ui.check(os.listdir(tmp) == [], "vxtransfer %s left in the temporary folder on %s: %s" % (what, name, os.listdir(tmp)))
    shared = os.path.join(target, "users", "Shared", "Quillmark")
    for folder in (os.path.dirname(archive), os.path.join(shared, "Vesperan"),
                   os.path.join(shared, "Vesperan.v8", "Profiles")):
        ui.check(left_over(folder) == [], "vxtransfer %s left in %s on %s: %s" % (what, folder, name, left_over(folder)))


def drivers_signalled(big):
    if VXTRANSFER == "none":
        print("the benchmarks are not built: vxtransfer is not tried", flush=True)
        return
    archive = os.path.join(big, "out", "Big.vsprofile")
    os.makedirs(os.path.dirname(archive), exist_ok=True)
    os.makedirs(os.path.join(big, "tmp"), exist_ok=True)
    made = ui.Driver(VXTRANSFER, "vxtransfer", os.path.join(big, "users", "me"), os.path.join(big, "tmp"),
                     "export", archive)
    if not ui.check(made.process.wait() == 0, "vxtransfer could not export: " + made.output()[-300:]):
        return
    target = os.path.join(ui.WORK, "target")
    ui.write_store(target, [])
    os.makedirs(os.path.join(target, "users", "Shared", "Quillmark", "Vesperan.v8", "Profiles"), exist_ok=True)
    driver_signalled(big, target, signal.SIGTERM, "import")
    driver_signalled(big, target, signal.SIGINT, "import")
    driver_signalled(big, big, signal.SIGHUP, "export")


def path_hint(root):
    """A long destination, shortened in its field: the pointer on the field shows the whole path."""
    program = ui.Program(root)
    if not program.window:
        return
    folder = os.path.join(root, "out", "a folder with a long name that the field cannot show whole " * 2).rstrip()
    archive = os.path.join(folder, "Moved.vsprofile")
    os.makedirs(folder)
    time.sleep(1)
    program.click(ui.BROWSE_EXPORT)
    if ui.check(ui.wait_for(lambda: ui.xdotool("search", "--name", "Save Profile Archive"), 20), "no save dialog"):
        time.sleep(0.5)
        ui.xdotool("key", "ctrl+a")
        ui.xdotool("type", "--delay", "5", archive)
        ui.xdotool("key", "Return")
        ui.wait_for(lambda: not ui.xdotool("search", "--name", "Save Profile Archive"), 20)
        time.sleep(0.5)
        d = display.Display()
        x, y = program.x + 200, program.y + ui.BROWSE_EXPORT[1]
        below = lambda: d.screen().root.get_image(x - 150, y + 14, 500, 40, X.ZPixmap, 0xFFFFFFFF).data
        ui.pointer_to_header(program)
        time.sleep(0.5)
        before = below()
        ui.xdotool("mousemove", str(x), str(y))
        shown = ui.wait_for(lambda: sum(a != b for a, b in zip(below(), before)) > 1000, 5)
        ui.save_png(ui.grab_screen(d), os.path.join(ui.WORK, "path-hint.png"))
        ui.check(shown, "no hint with the whole path beside the pointer on the shortened path")
        d.close()
    ui.close_and_wait(program, "after the path's hint")
    ui.check(program.wait(10) == 0, "the program did not end cleanly after the path's hint")


def main():
    shutil.rmtree(ui.WORK, ignore_errors=True)
    os.makedirs(ui.WORK)
    small = os.path.join(ui.WORK, "store")
    ui.write_store(small, [(".v8", "Choir", {"order.txt": b"o" * 5000})])
    program_signalled_at_rest(small, signal.SIGHUP)
    program_signalled_in_the_save_dialog(small, signal.SIGINT)
    path_hint(small)
    big = os.path.join(ui.WORK, "big")
    ui.write_store(big, [(".v8", "Big", {"recording.bin": os.urandom(400 * 1048576)})])
    program_signalled_during_export(big, signal.SIGTERM)
    shutil.rmtree(os.path.join(big, "out"), ignore_errors=True)
    drivers_signalled(big)
    print("%d check(s) failed" % len(ui.failures) if ui.failures else "every check held")
    return 1 if ui.failures else 0


if __name__ == "__main__":
    sys.exit(main())
