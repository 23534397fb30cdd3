"""Finds the drawing of the running program through AT-SPI, as a screen
reader would, and checks the names of its states and transitions.

Usage: atspi_tree.py EXPECTED_NAMES_FILE
Prints the tree it found; exits 1 when a name is missing, 2 when the program
never showed up.
"""
import sys
import time

import pyatspi


def find_canvas(timeout=30.0):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or "vostrel" not in (app.name or "").lower():
                continue
            found = pyatspi.findDescendant(app, lambda node: node is not None and node.getRole() == pyatspi.ROLE_CANVAS)
            if found is not None and found.childCount > 0:
                return found
        time.sleep(0.5)
    return None


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        expected = [line.rstrip("\n") for line in f if line.strip()]
    canvas = find_canvas()
    if canvas is None:
        print("no drawing with items found on the accessibility bus")
        return 2
    names = []
    print(f"{canvas.name} ({canvas.getRoleName()})")
    for child in canvas:
        states = child.getState()
        extra = ", selected" if states.contains(pyatspi.STATE_SELECTED) else ""
        ext = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        actions = child.queryAction()
        action_names = [actions.getName(i) for i in range(actions.nActions)]
        print(f"  {child.name} ({child.getRoleName()}{extra}; box {ext.x},{ext.y} {ext.width}x{ext.height};"
              f" actions: {', '.join(action_names)})")
        names.append(child.name)
    missing = [name for name in expected if name not in names]
    for name in missing:
        print(f"missing: {name}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
