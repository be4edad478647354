#!/usr/bin/python3
"""How a transfer ends, as the program in a real window under Xvfb and the command-line driver of the
engine (vxtransfer) tell it. The program lists its profiles at start; one is deleted on disk while the
window is open, and Export (chosen in the save dialog, clicked) leaves it out and says so on the result
page, with an archive that the engine's import takes whole. The driver prints the window's texts: an
import cancelled part-way says how many profiles stay installed, and a ticked manifest row named ".."
is refused by name.

Usage: endings_under_xvfb.py <repository> <build folder> <folder for the stores and the screenshots>
                             <the mutex holder> <vxtransfer, or "none">
"""

import json
import os
import shutil
import signal
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_under_xvfb as ui  # noqa: E402 (its arguments are this script's first four)

VXTRANSFER = sys.argv[5]
# The progress page above the result's OK button, where the result text is drawn.
PAGE_TOP = 116


def text_lines(pixels, bottom):
    """The bands of rows of the progress page that hold text (the window text B9B9B9)."""
    lines, inside = 0, False
    for y in range(PAGE_TOP, bottom):
        ink = ui.count_near([pixels[y]], ui.hex_colour(0xB9B9B9), tolerance=40) > 2
        lines += ink and not inside
        inside = ink
    return lines


def export_by_the_window(program, archive):
    """Chooses the archive in the save dialog, clicks Export; answers the grab of the result."""
    program.click(ui.BROWSE_EXPORT)
    if not ui.check(ui.wait_for(lambda: ui.xdotool("search", "--name", "Save Profile Archive"), 20), "no save dialog"):
        return None
    time.sleep(0.5)
    ui.xdotool("key", "ctrl+a")
    ui.xdotool("type", "--delay", "10", archive)
    ui.xdotool("key", "Return")
    ui.wait_for(lambda: not ui.xdotool("search", "--name", "Save Profile Archive"), 20)
    time.sleep(0.3)
    program.click(ui.DO_EXPORT)
    if not ui.check(ui.wait_for(lambda: os.path.exists(archive) and not os.listdir(program.tmp), 60),
                    "the export wrote no archive, or left its temporary file"):
        return None
    ui.pointer_to_header(program)
    time.sleep(1)
    return program.grab()


def archived_profiles(archive):
    with zipfile.ZipFile(archive) as z:
        listed = [p["profileName"] for p in json.loads(z.read("manifest.json"))["profiles"]]
        folders = sorted({n.split("/")[1] for n in z.namelist() if n.startswith("profiles/")})
    return listed, folders


def deleted_while_open(root):
    """Youth 2 goes from the disk after the window has listed it; Export of every row leaves it out."""
    program = ui.Program(root)
    if not program.window:
        return
    time.sleep(1.5)  # the sizes of so small a store arrive at once
    shared = os.path.join(root, "users", "Shared", "Quillmark")
    os.remove(os.path.join(shared, "Vesperan.v8", "Profiles", "Youth 2.vsp"))
    shutil.rmtree(os.path.join(shared, "Vesperan", "Youth 2"))
    archive = os.path.join(root, "out", "Left out.vsprofile")
    os.makedirs(os.path.dirname(archive))
    shown = export_by_the_window(program, archive)
    if shown:
        ui.save_png(shown, os.path.join(ui.WORK, "export-left-out.png"))
        listed, folders = archived_profiles(archive)
        ui.check(listed == ["Choir", "Sunday Service"] and folders == listed,
                 "the archive holds %s, its manifest lists %s" % (folders, listed))
        # "Profiles exported successfully to:", the path, and the profile left out: more than the two
        # lines of a plain success.
        lines = text_lines(shown, program.height - ui.OK_BUTTON_BOTTOM - 34)
        ui.check(lines >= 3, "the result shows %d line(s) of text, not the profile left out" % lines)
        imported_by_the_engine(root, archive)
    ui.close_and_wait(program, "after the export")
    ui.check(program.wait(10) == 0, "the program did not end cleanly after the export")


def target_computer(name):
    target = os.path.join(ui.WORK, name)
    ui.write_store(target, [])
    profiles = os.path.join(target, "users", "Shared", "Quillmark", "Vesperan.v8", "Profiles")
    os.makedirs(profiles)
    tmp = os.path.join(target, "tmp")
    os.makedirs(tmp)
    return target, profiles, tmp


def imported_by_the_engine(root, archive):
    if VXTRANSFER == "none":
        return
    target, profiles, tmp = target_computer("left-out-target")
    run = ui.Driver(VXTRANSFER, "import-left-out", os.path.join(target, "users", "me"), tmp, "import", archive, "3")
    ui.check(run.ended() == 0 and run.output().rstrip().endswith("Profiles imported successfully."),
             "the engine did not import the archive whole: " + run.output()[-300:])
    ui.check(sorted(os.listdir(profiles)) == ["Choir.vsp", "Sunday Service.vsp"],
             "installed: %s" % os.listdir(profiles))


def separate_temporary_folder(name, beside):
    """A temporary folder on another file system than beside where there is one (the install then
    copies, file by file), else one beside it."""
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.access(shm, os.W_OK) and os.stat(shm).st_dev != os.stat(beside).st_dev:
        folder = os.path.join(shm, "vx-%s-%d" % (name, os.getpid()))
    else:
        folder = os.path.join(beside, name + "-tmp")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def import_cancelled_part_way():
    """Two profiles; SIGTERM while the second is brought in: the first stays, and the driver says so."""
    source = os.path.join(ui.WORK, "two")
    many = {"part/%04d.bin" % i: os.urandom(16384) for i in range(4000)}
    ui.write_store(source, [(".v8", "Alto", {"a.txt": b"alto"}), (".v8", "Bass", many)])
    archive = os.path.join(source, "out", "Two.vsprofile")
    os.makedirs(os.path.dirname(archive))
    os.makedirs(os.path.join(source, "tmp"))
    made = ui.Driver(VXTRANSFER, "export-two", os.path.join(source, "users", "me"), os.path.join(source, "tmp"),
                     "export", archive)
    if not ui.check(made.ended() == 0, "vxtransfer could not export: " + made.output()[-300:]):
        return
    target, profiles, _ = target_computer("two-target")
    tmp = separate_temporary_folder("two", target)
    try:
        run = ui.Driver(VXTRANSFER, "import-cancelled", os.path.join(target, "users", "me"), tmp, "import", archive,
                        "3")
        reached = ui.wait_for(lambda: "Importing: Bass" in run.output() or run.process.poll() is not None, 120, 0.002)
        if ui.check(reached and run.process.poll() is None, "the import ended before it brought in Bass"):
            run.process.send_signal(signal.SIGTERM)
        status, output = run.ended(), run.output().rstrip()
        ui.check(status == 1 and output.endswith(
            "Import cancelled.\n\n1 of the 2 profiles was imported before the import stopped and stays installed."),
            "vxtransfer cancelled part-way: status %s, output ends %r" % (status, output[-200:]))
        ui.check(os.listdir(profiles) == ["Alto.vsp"], "installed: %s" % os.listdir(profiles))
        ui.check(os.listdir(tmp) == [], "left in the temporary folder: %s" % os.listdir(tmp))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def unfit_name_refused():
    """A manifest row named "..", ticked (every row is, with no index given): refused by name."""
    folder = os.path.join(ui.WORK, "unfit")
    archive = os.path.join(folder, "Unfit.vsprofile")
    os.makedirs(folder)
    row = lambda name: {"profileName": name, "vsVersionIndex": 3, "hasResources": False, "dataSizeBytes": 4}
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("profiles/Good/Good.vsp", "[Profile]\nAppInstDataDir=/old/\n")
        z.writestr("manifest.json", json.dumps({"version": "1.0", "profiles": [row(".."), row("Good")]}))
    target, profiles, tmp = target_computer("unfit-target")
    run = ui.Driver(VXTRANSFER, "import-unfit", os.path.join(target, "users", "me"), tmp, "import", archive, "3")
    status, output = run.ended(), run.output().rstrip()
    ui.check(status == 1 and output.endswith(
        'Import failed: The archive lists a profile under the name "..", which cannot be a folder name. '
        "Nothing was imported."), "vxtransfer with a row named '..': status %s, output ends %r" % (status, output[-200:]))
    ui.check(os.listdir(profiles) == [], "installed: %s" % os.listdir(profiles))


def main():
    shutil.rmtree(ui.WORK, ignore_errors=True)
    os.makedirs(ui.WORK)
    store = os.path.join(ui.WORK, "store")
    ui.write_store(store, [
        (".v7", "Choir", {"order.txt": b"o" * 5000}),
        (".v8", "Sunday Service", {"notes.txt": b"Amazing grace\n" * 200}),
        (".v8", "Youth 2", {"slides.txt": b"slide\n" * 3000}),
    ])
    deleted_while_open(store)
    if VXTRANSFER == "none":
        print("the benchmarks are not built: vxtransfer is not tried", flush=True)
    else:
        import_cancelled_part_way()
        unfit_name_refused()
    print("%d check(s) failed" % len(ui.failures) if ui.failures else "every check held")
    return 1 if ui.failures else 0


if __name__ == "__main__":
    sys.exit(main())
