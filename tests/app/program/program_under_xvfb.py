#!/usr/bin/python3
"""The program as a user meets it, in a real window under Xvfb (run by ctest through xvfb-run).

It starts the program with scripts/run on a generated profile store, checks the dark palette, the rows
and a resolved font in a grab of the window, chooses the archive in the save dialog with the keyboard,
exports, and checks the archive with unzip -t. A second start closes the window while an export runs:
the program must end soon and leave no temporary file or folder behind. A third runs under a window
manager (openbox) while Vesperan looks running: the warning box that Export brings must stay above the
main window, which it blocks, also when the user clicks the main window. A fourth, under openbox too, on
a store of more profiles than the list shows: the list's scroll bar wears the dark palette, the page keys
show what the tab buttons show, and the user drags the frame's corner larger and then below the
window's minimum: the window stops at 400 x 450, the list grows, and the controls at the window's edges
stay there. After the export, the result's OK button shows the focus, Return leaves the result and a
page key leads on. A fifth lists a long name and a right-to-left
name, whose sizes must be drawn at the end of their rows (the long one's whole caption as its hint
beside the pointer), and moves through the rows with End, Home, Down and Space, the focused row
framed in the focus colour; page keys there and back, and Tab and Shift+Tab, return the focus to that
row. A sixth, on a store without profiles, must read a total of 0 B at once.

Usage: program_under_xvfb.py <repository> <build folder> <folder for the store and the screenshots>
                             <the mutex holder (vx_hold_mutex)>
"""

import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

from Xlib import X, display, protocol

REPO, BUILD, WORK, HOLD_MUTEX = sys.argv[1:5]
TITLE = "Vesperan Profile Transfer"
# Client points of the window's controls, from its layout (500 x 452).
BROWSE_EXPORT = (435, 412)
EXPORT_TAB, IMPORT_TAB = (64, 98), (194, 98)
HEADER = (250, 30)
DO_EXPORT = (249, 354)
LIST_TOP, ROW_HEIGHT = 163, 24
LIST_X = (22, 478)
# Where the rows' captions are drawn: right of the check boxes, left of the scroll bar.
CAPTION_X = (48, 468)
LIST_BOTTOM, LAST_ROWS_TOP = 293, 245
# The focus, in one colour: a frame round a focused check box, a focused button's border.
FOCUS = (0x3A, 0x6D, 0xCE)
# The result's OK button: across the page, its bottom this far above the window's.
OK_BUTTON_X, OK_BUTTON_BOTTOM = (20, 480), 16
TOTAL_BAND, TOTAL_0B_END = (317, 332), 150

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED:", message, flush=True)
    return condition


def wait_for(condition, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout.strip()


def write_store(root, profiles):
    """profiles: (version suffix, name, {relative path: bytes})"""
    shared = os.path.join(root, "users", "Shared", "Quillmark")
    os.makedirs(os.path.join(root, "users", "me"), exist_ok=True)
    for suffix, name, files in profiles:
        data = os.path.join(shared, "Vesperan", name)
        settings = os.path.join(shared, "Vesperan" + suffix, "Profiles")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, name + ".vsp"), "w") as f:
            f.write("[Profile]\nAppInstDataDir=%s/\n" % data)
        for path, content in files.items():
            full = os.path.join(data, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(content)


class Program:
    def __init__(self, root):
        self.tmp = os.path.join(root, "tmp")
        os.makedirs(self.tmp, exist_ok=True)
        # Qt keeps its run-time folder in TMPDIR unless told otherwise: that one is not the program's.
        runtime = os.path.join(root, "xdg-runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ, HOME=os.path.join(root, "users", "me"), TMPDIR=self.tmp, VX_BUILD_DIR=BUILD,
                   XDG_RUNTIME_DIR=runtime)
        env.pop("QT_QPA_PLATFORM", None)
        self.log = open(os.path.join(root, "program.log"), "w")
        self.process = subprocess.Popen([os.path.join(REPO, "scripts", "run")], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.window = wait_for(lambda: xdotool("search", "--name", TITLE).split("\n")[0], 120, 0.2)
        check(self.window, "the main window did not appear")
        self.x, self.y, self.width, self.height = self.geometry()

    def geometry(self):
        """The client area on the screen (xdotool's answer is off by the frame under a window manager)."""
        d = display.Display()
        window = d.create_resource_object("window", int(self.window))
        origin = window.translate_coords(d.screen().root, 0, 0)
        size = window.get_geometry()
        d.close()
        return -origin.x, -origin.y, size.width, size.height

    def follow_geometry(self):
        self.x, self.y, self.width, self.height = self.geometry()

    def click(self, point):
        xdotool("mousemove", str(self.x + point[0]), str(self.y + point[1]))
        time.sleep(0.1)
        xdotool("click", "1")

    def grab(self):
        """The window's pixels as rows of (r, g, b)."""
        d = display.Display()
        image = d.screen().root.get_image(self.x, self.y, self.width, self.height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        d.close()
        return [[(data[(y * self.width + x) * 4 + 2], data[(y * self.width + x) * 4 + 1],
                  data[(y * self.width + x) * 4]) for x in range(self.width)] for y in range(self.height)]

    def close(self):
        """Asks the window to close, as the title bar's close button does."""
        d = display.Display()
        window = d.create_resource_object("window", int(self.window))
        protocols = d.intern_atom("WM_PROTOCOLS")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        # A round trip before hanging up: the X server closes a client that hung up without reading
        # the requests still in its socket, so a flush alone loses the message now and then.
        d.sync()
        d.close()

    def wait(self, seconds):
        """The exit status; None, with the program killed, when it did not end in time."""
        try:
            status = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            where = subprocess.run(["gdb", "-batch", "-p", str(self.process.pid), "-ex", "thread apply all bt 25"],
                                   capture_output=True, text=True).stdout
            print("the program hangs:\n" + where[-6000:], flush=True)
            self.process.kill()
            status = None
        self.log.close()
        if status != 0:
            with open(self.log.name) as log:
                print("program status %s, its output:\n%s" % (status, log.read()[-3000:]), flush=True)
        return status


class Driver:
    """The command-line driver (vxtransfer) run with HOME and TMPDIR set; its output goes to a file named
    after the run (a pipe would fill and stop it)."""

    def __init__(self, program, name, home, tmp, *arguments):
        self.log = os.path.join(WORK, name + ".log")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([program, *arguments], env=dict(os.environ, HOME=home, TMPDIR=tmp),
                                            stdout=log, stderr=subprocess.STDOUT)

    def output(self):
        with open(self.log) as log:
            return log.read()

    def ended(self, seconds=60):
        """Its exit status; None when it had to be killed after that many seconds."""
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def close_and_wait(program, when):
    """Asks the window to close once, as a user's click on the close button does: it must go."""
    program.close()
    check(wait_for(lambda: program.process.poll() is not None, 10),
          "one close request did not close the window " + when)


def save_png(pixels, path):
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in pixels)
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(
        ">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def near(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def count_near(pixels, colour, rows=None, tolerance=6):
    rows = pixels if rows is None else pixels[rows[0]:rows[1]]
    return sum(near(pixel, colour, tolerance) for row in rows for pixel in row)


def hex_colour(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def open_and_grab(root, settle, png):
    """The program started on the store and, once it has settled, a grab of its window (saved as png);
    (None, None) when no window came."""
    program = Program(root)
    if not program.window:
        return None, None
    time.sleep(settle)
    pixels = program.grab()
    save_png(pixels, os.path.join(WORK, png))
    return program, pixels


def export_and_check(root):
    # The sizes arrive at once on so small a store; a frame later they are drawn.
    program, pixels = open_and_grab(root, 1.5, "main-window.png")
    if not program:
        return
    counts = {}
    for row in pixels:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    most = sorted(counts, key=counts.get, reverse=True)[:4]
    check(any(near(c, hex_colour(0x363636)) for c in most[:1]), "content 363636 is not the most covered colour: %s" % most)
    check(any(near(c, hex_colour(0x2C2C2C)) for c in most), "header 2C2C2C is not among the most covered: %s" % most)
    check(count_near(pixels, hex_colour(0xF0F0F0)) > 40, "no title text in F0F0F0")
    check(count_near(pixels, hex_colour(0xB9B9B9)) > 200, "no window text in B9B9B9")
    fonts = subprocess.run(["fc-match", "-f", "%{family}", "DejaVu Sans"], capture_output=True, text=True).stdout
    check("DejaVu" in fonts, "the font did not resolve: %r" % fonts)
    for index in range(4):
        band = (LIST_TOP + index * ROW_HEIGHT, LIST_TOP + (index + 1) * ROW_HEIGHT)
        check(count_near(pixels, hex_colour(0xB9B9B9), band) > 25, "row %d shows no text" % index)

    import_page = switch_tabs_and_check(program)

    archive = os.path.join(root, "out", "Moved.vsprofile")
    os.makedirs(os.path.dirname(archive))
    program.click(BROWSE_EXPORT)
    dialog = wait_for(lambda: xdotool("search", "--name", "Save Profile Archive").split("\n")[0], 20)
    if check(dialog, "the save dialog did not open"):
        time.sleep(0.5)
        d = display.Display()
        save_png(grab_screen(d), os.path.join(WORK, "save-dialog.png"))  # in the dark palette beside the window
        d.close()
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "10", archive[: -len(".vsprofile")])
        xdotool("key", "Return")
        check(wait_for(lambda: not xdotool("search", "--name", "Save Profile Archive"), 20), "the save dialog stayed")
        time.sleep(0.3)
        program.click(DO_EXPORT)
        check(wait_for(lambda: os.path.exists(archive) and not os.listdir(program.tmp), 60),
              "the export wrote no archive, or left its temporary file")
        time.sleep(0.5)
        save_png(program.grab(), os.path.join(WORK, "after-export.png"))
        leave_the_progress_page(program, import_page)
        test = subprocess.run(["unzip", "-t", archive], capture_output=True, text=True)
        check(test.returncode == 0, "unzip -t refused the archive: " + test.stdout[-500:])
    close_and_wait(program, "after the export")
    check(program.wait(10) == 0, "the program did not end cleanly after its window closed")


def switch_tabs_and_check(program):
    """Import Profiles, then Export Profiles, the pointer away: no button is drawn pressed (the fill of
    a pressed button, 395792), on either page. Answers the picture of the import page."""
    pressed = hex_colour(0x395792)
    for tab, page in ((IMPORT_TAB, "import"), (EXPORT_TAB, "export"), (IMPORT_TAB, "import, again")):
        program.click(tab)
        time.sleep(0.2)
        pointer_to_header(program)
        shown = wait_for(lambda: count_near(program.grab(), pressed, (116, program.height), 3) < 20, 5)
        if not shown:
            save_png(program.grab(), os.path.join(WORK, "pressed-after-tab-switch.png"))
        check(shown, "buttons drawn pressed on the %s page after a tab switch" % page)
    import_page = program.grab()
    program.click(EXPORT_TAB)
    time.sleep(0.3)
    return import_page


def pointer_to_header(program):
    xdotool("mousemove", str(program.x + HEADER[0]), str(program.y + HEADER[1]))


def differing(a, b, tolerance=6):
    """How many pixels of two pictures of one size differ."""
    return sum(not near(p, q, tolerance) for row_a, row_b in zip(a, b) for p, q in zip(row_a, row_b))


def shows(program, picture):
    """Whether the window comes to show the picture (a few pixels of slack)."""
    return wait_for(lambda: differing(program.grab(), picture) < 10, 5, 0.1)


def leave_the_progress_page(program, import_page):
    """The result's OK button holds the focus and shows it; Return on it leaves the result, and a page
    key leads on from the page it led back to."""
    pointer_to_header(program)
    if not check(not shows(program, import_page), "the result of the export is not on screen"):
        return
    result = program.grab()
    ok = [row[OK_BUTTON_X[0]:OK_BUTTON_X[1]] for row in result[program.height - OK_BUTTON_BOTTOM - 32:
                                                                   program.height - OK_BUTTON_BOTTOM + 2]]
    if not check(count_near(ok, FOCUS, tolerance=24) > 300, "the result's OK button shows no focus"):
        save_png(result, os.path.join(WORK, "result-without-focus.png"))
    xdotool("key", "Return")
    check(wait_for(lambda: differing(program.grab(), result) > 1000, 5), "Return did not leave the result")
    xdotool("key", "ctrl+Page_Down")
    if not check(shows(program, import_page), "Ctrl+PageDown did not lead on to the import page"):
        save_png(program.grab(), os.path.join(WORK, "page-key-after-export.png"))


def start_export(program, archive):
    """Chooses the archive in the save dialog and starts the export; answers whether it runs."""
    os.makedirs(os.path.dirname(archive))
    time.sleep(1)
    program.click(BROWSE_EXPORT)
    if not check(wait_for(lambda: xdotool("search", "--name", "Save Profile Archive"), 20), "no save dialog"):
        return False
    time.sleep(0.5)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "10", archive)
    xdotool("key", "Return")
    wait_for(lambda: not xdotool("search", "--name", "Save Profile Archive"), 20)
    time.sleep(0.3)
    program.click(DO_EXPORT)
    running = wait_for(lambda: os.listdir(program.tmp), 30, 0.01)
    return check(running, "the export did not start")


def close_during_export(root):
    program = Program(root)
    if not program.window:
        return
    archive = os.path.join(root, "out", "Big.vsprofile")
    if not start_export(program, archive):
        return
    time.sleep(0.2)
    save_png(program.grab(), os.path.join(WORK, "export-running.png"))
    close_and_wait(program, "during an export")
    shutil.copy(program.log.name, os.path.join(WORK, "program-closed-during-export.log"))
    check(program.wait(10) == 0, "the program did not end after its window closed during an export")
    check(os.listdir(program.tmp) == [], "left behind in the temporary folder: %s" % os.listdir(program.tmp))
    if os.path.exists(archive):
        # Finished before the close came: then it is whole.
        check(subprocess.run(["unzip", "-tq", archive], capture_output=True).returncode == 0, "a broken archive")


def ink_columns(pixels, band, x_range, text=hex_colour(0xB9B9B9), tolerance=40):
    """The columns of a band of rows where text is drawn."""
    return [x for x in range(*x_range)
            if any(near(pixels[y][x], text, tolerance) for y in range(*band))]


def differing_columns(pixels, band_a, band_b, x_range, tolerance=60):
    """The columns where two rows of equal height differ by more than the shading of one glyph drawn at
    another fraction of a pixel."""
    height = band_a[1] - band_a[0]
    return [x for x in range(*x_range)
            if any(not near(pixels[band_a[0] + y][x], pixels[band_b[0] + y][x], tolerance) for y in range(height))]


def size_at_the_end(pixels, top, what):
    """Two rows of names that differ in a last digit, sizes 2.9 KB and 7.8 KB: where they differ last is
    the size, which must be the last thing drawn, after the name."""
    first, second = (top, top + ROW_HEIGHT), (top + ROW_HEIGHT, top + 2 * ROW_HEIGHT)
    ink = ink_columns(pixels, first, CAPTION_X)
    differ = differing_columns(pixels, first, second, CAPTION_X)
    if not check(ink and differ, "%s: no caption or no size drawn" % what):
        return
    check(ink[-1] - differ[-1] < 40,
          "%s: the size is not drawn at the end (last difference at %d, the text ends at %d)" %
          (what, differ[-1], ink[-1]))


def ticked(pixels, row):
    """Whether the row's box shows its check mark (light strokes inside the box)."""
    top = LIST_TOP + row * ROW_HEIGHT
    return sum(sum(pixel) > 3 * 170 for line in pixels[top + 7:top + 17] for pixel in line[32:44]) > 8


def list_area(pixels):
    return [row[LIST_X[0]:LIST_X[1]] for row in pixels[LIST_TOP:LIST_BOTTOM]]


def changed_pixels(a, b):
    return sum(p != q for row_a, row_b in zip(a, b) for p, q in zip(row_a, row_b))


def hint_over_the_long_name(program):
    """The pointer resting on the shortened row shows its whole caption beside it, over the row below."""
    x, y = program.x + 250, program.y + LIST_TOP + ROW_HEIGHT // 2
    d = display.Display()
    below = lambda: d.screen().root.get_image(x - 100, y + 14, 400, 30, X.ZPixmap, 0xFFFFFFFF).data
    before = below()
    xdotool("mousemove", str(x), str(y))
    shown = wait_for(lambda: sum(a != b for a, b in zip(below(), before)) > 1000, 5)
    save_png(grab_screen(d), os.path.join(WORK, "lists-hint.png"))
    check(shown, "no hint beside the pointer on the shortened row")
    d.close()


def lists_by_keyboard_and_captions(root):
    """A long name and a right-to-left name show their sizes at the end; End, Home and the arrows move
    through the rows from the keyboard and scroll them into view."""
    program, shown = open_and_grab(root, 1.5, "lists-top.png")
    if not program:
        return
    size_at_the_end(shown, LIST_TOP, "a long name")
    hint_over_the_long_name(program)
    # A click on the third row's box focuses it (and unticks it): the row is framed.
    program.click((LIST_X[0] + 14, LIST_TOP + 2 * ROW_HEIGHT + ROW_HEIGHT // 2))
    check(wait_for(lambda: focus_marks(program.grab()) == [2], 5), "the clicked row is not plainly marked")
    top = list_area(program.grab())
    xdotool("key", "End")
    bottom = wait_for(lambda: (lambda g: g if changed_pixels(list_area(g), top) > 2000 else None)(program.grab()), 5)
    if check(bottom, "End did not scroll the list to its last rows"):
        save_png(bottom, os.path.join(WORK, "lists-end.png"))
        size_at_the_end(bottom, LAST_ROWS_TOP, "a right-to-left name")
        # The last row, at the bottom of the list, shows its focus at once.
        marked = wait_for(lambda: (lambda g: g if focus_marks(g, LIST_BOTTOM - ROW_HEIGHT) == [0] else None)(
            program.grab()), 5)
        if not check(marked, "the row End focused shows no focus"):
            save_png(program.grab(), os.path.join(WORK, "lists-end-without-focus.png"))
    xdotool("key", "Home")
    home = wait_for(lambda: (lambda g: g if changed_pixels(list_area(g), list_area(bottom or g)) > 2000 else None)(
        program.grab()), 5)
    if check(home, "Home did not scroll the list back"):
        size_at_the_end(home, LIST_TOP, "a long name, after Home")
    # From the first row three down, then Space: the fourth row is unticked (the third was by the click).
    for key in ("Down", "Down", "Down", "space"):
        xdotool("key", key)
    marks = wait_for(lambda: (lambda g: g if not ticked(g, 3) else None)(program.grab()), 5)
    if check(marks, "Down, Down, Down and Space did not untick the fourth row"):
        save_png(marks, os.path.join(WORK, "lists-keys.png"))
        check([ticked(marks, row) for row in range(5)] == [True, True, False, False, True],
              "the ticks are not those of the rows clicked and reached by the keys")
        pages_and_tab_keep_the_row(program)
    close_and_wait(program, "after the list keys")
    check(program.wait(10) == 0, "the program did not end cleanly after the list keys")


def focus_marks(pixels, top=LIST_TOP):
    """The rows (counted from `top`) of the list's view that show the focus frame."""
    rows = []
    for row in range((LIST_BOTTOM - top) // ROW_HEIGHT):
        band = [line[LIST_X[0]:LIST_X[1]] for line in pixels[top + row * ROW_HEIGHT:top + (row + 1) * ROW_HEIGHT]]
        if count_near(band, FOCUS, tolerance=24) > 400:
            rows.append(row)
    return rows


def pages_and_tab_keep_the_row(program):
    """The fourth row holds the focus. A page switch there and back returns the focus to it (Space ticks
    it again); one Tab leaves the list, Shift+Tab comes back to the same row."""
    for there, back in (("ctrl+Tab", "ctrl+shift+Tab"), ("ctrl+Page_Down", "ctrl+Page_Up")):
        xdotool("key", there)
        check(wait_for(lambda: not focus_marks(program.grab()), 5), "%s left a focus mark on the list" % there)
        xdotool("key", back)
        check(wait_for(lambda: focus_marks(program.grab()) == [3], 5), "%s did not bring the focus back" % back)
    xdotool("key", "space")
    shown = wait_for(lambda: (lambda g: g if ticked(g, 3) else None)(program.grab()), 5)
    if not check(shown, "Space after the page switches did not tick the fourth row again"):
        save_png(program.grab(), os.path.join(WORK, "lists-after-pages.png"))
    xdotool("key", "Tab")
    check(wait_for(lambda: not focus_marks(program.grab()), 5), "one Tab did not leave the list")
    xdotool("key", "shift+Tab")
    check(wait_for(lambda: focus_marks(program.grab()) == [3], 5), "Shift+Tab did not come back to the row")


def empty_store_total(root):
    """No profiles at all: the total is known at once and reads "Total selected: 0 B", not
    "Total selected: Calculating...", which reaches past TOTAL_0B_END."""
    program, pixels = open_and_grab(root, 1, "empty-store.png")
    if not program:
        return
    ink = ink_columns(pixels, TOTAL_BAND, (0, program.width // 2))
    if check(ink, "no total drawn"):
        check(ink[-1] < TOTAL_0B_END, "the total still calculates with no profiles (its text ends at %d)" % ink[-1])
    close_and_wait(program, "on an empty store")
    check(program.wait(10) == 0, "the program did not end cleanly on an empty store")


def window_property(d, window, name):
    value = window.get_full_property(d.intern_atom(name), X.AnyPropertyType)
    return list(value.value) if value else []


def client_stack(d):
    """The managed windows' ids, bottom to top, as the window manager stacks them."""
    return window_property(d, d.screen().root, "_NET_CLIENT_LIST_STACKING")


def start_window_manager():
    d = display.Display()
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running = wait_for(lambda: window_property(d, d.screen().root, "_NET_SUPPORTING_WM_CHECK"), 20)
    d.close()
    return manager if check(running, "openbox did not start") else None


def message_box_under_window_manager(root):
    under_window_manager_with_vesperan_running(lambda: click_the_blocked_window(root))


def under_window_manager_with_vesperan_running(action):
    """Runs the action under openbox while Vesperan's running marker is held."""
    if not check(shutil.which("openbox"), "openbox is missing (scripts/deps.sh installs it)"):
        return
    manager = start_window_manager()
    holder = subprocess.Popen([HOLD_MUTEX, "VesperanAppMutex"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    try:
        if manager and check(holder.stdout.readline().strip() == "held", "the running marker is not held"):
            action()
    finally:
        holder.stdin.close()
        holder.wait(10)
        if manager:
            manager.terminate()
            manager.wait(10)


def click_the_blocked_window(root):
    program = Program(root)
    if not program.window:
        return
    main = int(program.window)
    d = display.Display()
    time.sleep(1)
    program.click(DO_EXPORT)
    others = lambda: [w for w in window_property(d, d.screen().root, "_NET_CLIENT_LIST") if w != main]
    boxes = wait_for(others, 20)
    if check(boxes, "Export with Vesperan running brought no message box"):
        box = d.create_resource_object("window", boxes[0])
        transient = box.get_wm_transient_for()
        check(transient is not None and transient.id == main, "the box is not transient for the main window")
        check(d.intern_atom("_NET_WM_WINDOW_TYPE_DIALOG") in window_property(d, box, "_NET_WM_WINDOW_TYPE"),
              "the box is not a dialog to the window manager")
        check(wait_for(lambda: d.intern_atom("_NET_WM_STATE_MODAL") in window_property(d, box, "_NET_WM_STATE"), 5),
              "the window manager does not hold the box modal")
        # A place of the main window that the box does not cover: its left edge, below the header.
        box_left = -box.translate_coords(d.screen().root, 0, 0).x
        check(box_left > program.x + 12, "the box covers the main window's left edge")
        program.click((6, 250))
        above = lambda: client_stack(d).index(boxes[0]) > client_stack(d).index(main)
        # The window manager acts on the click at once; the box must be above, and stay there.
        settled = time.monotonic() + 1
        while wait_for(above, 5) and time.monotonic() < settled:
            time.sleep(0.05)
        check(above(), "a click on the blocked main window put it above the box: %s" % client_stack(d))
        save_png(grab_screen(d), os.path.join(WORK, "message-box-under-openbox.png"))
        xdotool("key", "Return")
        check(wait_for(lambda: not others(), 10), "Return did not close the box")
    d.close()
    close_and_wait(program, "after the message box")
    check(program.wait(10) == 0, "the program did not end cleanly after the message box")


def frame_under_window_manager(root):
    if not check(shutil.which("openbox"), "openbox is missing (scripts/deps.sh installs it)"):
        return
    manager = start_window_manager()
    try:
        if manager:
            program = Program(root)
            if program.window:
                # The sizes arrive at once on so small a store; a frame later they are drawn.
                time.sleep(1.5)
                pointer_to_header(program)
                check_the_scroll_bar(program)
                page_keys_and_check(program)
                resize_and_check(program)
                close_and_wait(program, "after the resize")
                check(program.wait(10) == 0, "the program did not end cleanly after the resize")
    finally:
        if manager:
            manager.terminate()
            manager.wait(10)


def check_the_scroll_bar(program):
    """The list's vertical scroll bar, 10 wide at the list's right edge: its thumb in the dark palette's
    5A5A5A on the track's 363636, none of the light look's F0F0F0 and C2C2C2."""
    pixels = program.grab()
    save_png(pixels, os.path.join(WORK, "scroll-bar.png"))
    bar = [row[469:479] for row in pixels[LIST_TOP + 2:LIST_TOP + 4 * ROW_HEIGHT]]
    check(count_near(bar, hex_colour(0x5A5A5A)) > 100, "no thumb in 5A5A5A on the list's scroll bar")
    check(count_near(bar, hex_colour(0x363636)) > 100, "no track in 363636 on the list's scroll bar")
    light = count_near(bar, hex_colour(0xF0F0F0)) + count_near(bar, hex_colour(0xC2C2C2))
    check(light == 0, "the list's scroll bar shows %d pixels of the light look" % light)


def page_keys_and_check(program):
    """The tab buttons never take the focus; the page keys show what a click on a tab button shows."""
    pages = {}
    for tab, page in ((IMPORT_TAB, "import"), (EXPORT_TAB, "export")):
        program.click(tab)
        time.sleep(0.3)
        pointer_to_header(program)
        time.sleep(0.5)
        pages[page] = program.grab()
    check(differing(pages["import"], pages["export"]) > 1000, "the tab buttons did not switch the page")
    for key, page in (("ctrl+Tab", "import"), ("ctrl+Page_Down", "export"), ("ctrl+shift+Tab", "import"),
                      ("ctrl+Page_Up", "export")):
        xdotool("key", key)
        if not check(shows(program, pages[page]), "%s did not show the %s page" % (key, page)):
            save_png(program.grab(), os.path.join(WORK, "after-%s.png" % key.replace("+", "-")))


def drag_frame_corner(program, dx, dy):
    """Drags the frame's bottom-right corner by (dx, dy) with the mouse, as a user does."""
    d = display.Display()
    extents = window_property(d, d.create_resource_object("window", int(program.window)), "_NET_FRAME_EXTENTS")
    d.close()
    bottom = extents[3] if len(extents) == 4 else 4
    start_x, start_y = program.x + program.width - 2, program.y + program.height + bottom // 2
    xdotool("mousemove", str(start_x), str(start_y))
    time.sleep(0.2)
    xdotool("mousedown", "1")
    for step in range(1, 11):
        time.sleep(0.03)
        xdotool("mousemove", str(start_x + dx * step // 10), str(start_y + dy * step // 10))
    xdotool("mouseup", "1")
    before = (program.width, program.height)
    wait_for(lambda: program.geometry()[2:] != before, 10)
    time.sleep(0.5)  # the last configure and its frame
    program.follow_geometry()


def list_rows_shown(pixels):
    rows = 0
    while count_near(pixels, hex_colour(0xB9B9B9), (LIST_TOP + rows * ROW_HEIGHT, LIST_TOP + (rows + 1) * ROW_HEIGHT)) > 25:
        rows += 1
    return rows


def resize_and_check(program):
    """Larger, then dragged below the minimum: the controls at the edges keep their distances to them
    (the pictures of the corners match those at the designed size) and the list takes the rest."""
    designed = program.grab()
    designed_rows = list_rows_shown(designed)
    # Left and right ends of the band of controls at the bottom (short of the centred "Export"), the
    # tab bar at the top left.
    corners = {"bottom left": lambda p: [row[:160] for row in p[-150:]],
               "bottom right": lambda p: [row[-110:] for row in p[-150:]],
               "tab buttons": lambda p: [row[:270] for row in p[80:114]]}
    for dx, dy, wanted, name in ((200, 150, None, "larger"), (-500, -500, (400, 450), "below the minimum")):
        drag_frame_corner(program, dx, dy)
        pointer_to_header(program)
        time.sleep(0.3)
        pixels = program.grab()
        save_png(pixels, os.path.join(WORK, "resized-%s.png" % name.replace(" ", "-")))
        size = (program.width, program.height)
        if wanted:
            check(size == wanted, "dragged %s, the window is %s, not %s" % (name, size, wanted))
        else:
            check(size[0] > 600 and size[1] > 550, "dragged larger, the window stayed %s" % (size,))
        for corner, part in corners.items():
            check(differing(part(pixels), part(designed)) < 10,
                  "dragged %s, the %s moved away from its edges" % (name, corner))
        rows = list_rows_shown(pixels)
        if name == "larger":
            check(rows >= designed_rows + 5, "the list shows %d rows, not more than the %d before" % (rows, designed_rows))
        else:
            check(rows >= 3, "at the minimum the list shows only %d rows" % rows)


def grab_screen(d):
    screen = d.screen()
    width, height = screen.width_in_pixels, screen.height_in_pixels
    data = screen.root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF).data
    return [[(data[(y * width + x) * 4 + 2], data[(y * width + x) * 4 + 1], data[(y * width + x) * 4])
             for x in range(width)] for y in range(height)]


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    small = os.path.join(WORK, "store")
    write_store(small, [
        (".v7", "Choir", {"order.txt": b"o" * 5000}),
        (".v8", "Sunday Service", {"notes.txt": b"Amazing grace\n" * 200, "Resources/song.mp3": os.urandom(300000)}),
        (".v8", "Youth 2", {"slides.txt": b"slide\n" * 3000}),
        (".v8", "Youth 10", {"slides.txt": b"slide\n" * 1000}),
    ])
    export_and_check(small)
    big = os.path.join(WORK, "big")
    write_store(big, [(".v8", "Big", {"recording.bin": os.urandom(400 * 1048576)})])
    close_during_export(big)
    shutil.rmtree(big, ignore_errors=True)
    message_box_under_window_manager(os.path.join(WORK, "store"))
    many = os.path.join(WORK, "many")
    write_store(many, [(".v8", "Profile %02d" % i, {"a.txt": b"a" * (1000 * (i + 1))}) for i in range(14)])
    frame_under_window_manager(many)
    hebrew = "\u05e2\u05d1\u05e8\u05d9\u05ea \u05e9\u05d9\u05e8\u05d9\u05dd"
    long_name = ("Aa Sunday Service " * 12).strip()
    # Two rows of each name, differing only in a last digit and in their sizes (2.9 KB, 7.8 KB).
    rows = [(".v8", "%s %d" % (name, n), {"a.txt": b"a" * size}) for name in (long_name, hebrew)
            for n, size in ((1, 3000), (2, 8000))]
    rows += [(".v8", "Row %02d" % i, {"a.txt": b"r" * 100}) for i in range(30)]
    lists = os.path.join(WORK, "lists")
    write_store(lists, rows)
    lists_by_keyboard_and_captions(lists)
    empty = os.path.join(WORK, "empty")
    write_store(empty, [])
    empty_store_total(empty)
    print("%d check(s) failed" % len(failures) if failures else "every check held")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
