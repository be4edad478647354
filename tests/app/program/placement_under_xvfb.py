#!/usr/bin/python3
"""The program on a screen smaller than its window (1280 x 800 at QT_SCALE_FACTOR=2, so 640 x 400
points for a window of 500 x 452), in a real window under Xvfb: it opens within the screen, sized down
to it, and what it shows at its bottom is on the screen; under a window manager (openbox) its frame
too, the title bar with its buttons on the screen. Then, with Vesperan running, Export brings the
warning box, the pointer moves away and Return closes the box: Export must not be drawn hot.

Usage: placement_under_xvfb.py <repository> <build folder> <folder for the store and the screenshots>
                               <the mutex holder (vx_hold_mutex)>
"""

import os
import shutil
import sys
import time

from Xlib import display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import program_under_xvfb as ui  # noqa: E402 (its arguments are this script's first four)

SCALE = 2  # QT_SCALE_FACTOR, which ctest sets
# Export's centre, this far above the window's bottom (the controls below the list keep their places
# from the bottom when the list gives up height), and a point inside its fill beside its caption.
EXPORT_FROM_BOTTOM, EXPORT_FILL_X = 452 - ui.DO_EXPORT[1], 40


def screen_size():
    d = display.Display()
    screen = d.screen()
    size = screen.width_in_pixels, screen.height_in_pixels
    d.close()
    return size


def frame_extents(window):
    """The window manager's frame round the client: left, right, top, bottom (0s without one)."""
    d = display.Display()
    extents = ui.window_property(d, d.create_resource_object("window", int(window)), "_NET_FRAME_EXTENTS")
    d.close()
    return extents if len(extents) == 4 else [0, 0, 0, 0]


def check_within_the_screen(program, what):
    """The window (with its frame) inside the screen; answers whether it is."""
    width, height = screen_size()
    left, right, top, bottom = frame_extents(program.window)
    outer = (program.x - left, program.y - top, program.x + program.width + right,
             program.y + program.height + bottom)
    return ui.check(outer[0] >= 0 and outer[1] >= 0 and outer[2] <= width and outer[3] <= height,
                    "%s: the window reaches off the %d x %d screen: %s" % (what, width, height, outer))


def check_the_bottom_shows(program, png):
    pixels = program.grab()
    ui.save_png(pixels, os.path.join(ui.WORK, png))
    # Xvfb's screen is black where no window is; the window's own background is a grey.
    drawn = sum(not ui.near(pixel, (0, 0, 0)) for pixel in pixels[-1])
    ui.check(drawn > len(pixels[-1]) // 2, "the window's last row is not drawn")


def export_fill(program):
    """The colour inside Export's fill, beside its caption."""
    y = program.height - EXPORT_FROM_BOTTOM * SCALE
    pixels = program.grab()
    return pixels[y][EXPORT_FILL_X * SCALE]


def export_hot_after_the_box(program):
    """Clicks Export (Vesperan runs: a warning box), moves the pointer away and closes the box with
    Return: Export must look as before, not hot."""
    ui.pointer_to_header(program)
    time.sleep(0.5)
    cold = export_fill(program)
    export = (ui.DO_EXPORT[0] * SCALE, program.height - EXPORT_FROM_BOTTOM * SCALE)
    program.click(export)
    d = display.Display()
    others = lambda: [w for w in ui.window_property(d, d.screen().root, "_NET_CLIENT_LIST")
                      if w != int(program.window)]
    if ui.check(ui.wait_for(others, 20), "Export with Vesperan running brought no message box"):
        time.sleep(0.5)
        ui.pointer_to_header(program)
        time.sleep(0.5)
        ui.xdotool("key", "Return")
        ui.check(ui.wait_for(lambda: not others(), 10), "Return did not close the box")
        # The repaint comes soon; the bound is generous for a loaded machine.
        settled = ui.wait_for(lambda: ui.near(export_fill(program), cold), 5, 0.1)
        if not ui.check(settled, "Export is drawn hot after the box closed: %s, not %s" % (
                export_fill(program), cold)):
            ui.save_png(program.grab(), os.path.join(ui.WORK, "export-hot-after-the-box.png"))
    d.close()


def on_a_small_screen(root):
    program = ui.Program(root)
    if not program.window:
        return
    time.sleep(1.5)
    if check_within_the_screen(program, "without a window manager"):
        check_the_bottom_shows(program, "small-screen.png")
    ui.close_and_wait(program, "on the small screen")
    ui.check(program.wait(10) == 0, "the program did not end cleanly on the small screen")


def under_a_window_manager(root):
    program = ui.Program(root)
    if not program.window:
        return
    time.sleep(1.5)
    program.follow_geometry()
    if check_within_the_screen(program, "under openbox"):
        check_the_bottom_shows(program, "small-screen-under-openbox.png")
        export_hot_after_the_box(program)
    ui.close_and_wait(program, "under openbox")
    ui.check(program.wait(10) == 0, "the program did not end cleanly under openbox")


def main():
    shutil.rmtree(ui.WORK, ignore_errors=True)
    os.makedirs(ui.WORK)
    store = os.path.join(ui.WORK, "store")
    ui.write_store(store, [(".v8", "Sunday Service", {"notes.txt": b"Amazing grace\n" * 200}),
                           (".v8", "Youth", {"slides.txt": b"slide\n" * 3000})])
    on_a_small_screen(store)
    ui.under_window_manager_with_vesperan_running(lambda: under_a_window_manager(store))
    print("%d check(s) failed" % len(ui.failures) if ui.failures else "every check held")
    return 1 if ui.failures else 0


if __name__ == "__main__":
    sys.exit(main())
