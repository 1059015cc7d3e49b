#!/usr/bin/python3
"""Finds a control on a page of a running program over the accessibility bus and prints the
centre of its box in screen coordinates ("X Y"), so a check can click it with xdotool.

    page_control.py [--gone | --press | --box] PID NAME [ROLE] [SECONDS]

NAME is the control's accessible name (its label), matched exactly (alternatives separated by
"|", for a name WebKit releases make otherwise); ROLE its role name
("push button" by default, "" for any). Waits until the control is showing with a box of its
own, at most SECONDS (30); fails when it never is. With --gone it waits, as long, until no such
control shows any more, and prints nothing. With --press it presses the control through its
accessible action instead of printing where it is: for a control that a character on the
desktop may stand in front of, which would take a click there. With --box it prints the whole
box instead ("X Y WIDTH HEIGHT", its top-left corner in screen coordinates)."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    """Every accessible below node, depth first; nodes that vanish under the walk are passed over."""
    if depth > 60:
        return
    try:
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except gi.repository.GLib.Error:
            continue
        if child is None:
            continue
        yield child
        yield from walk(child, depth + 1)


# Role names newer releases spell otherwise (WebKitGTK 2.54 names its own roles: a push button
# is a "button" there); the role's number stays, so a role is matched by either.
ROLE_SPELLINGS = {"push button": "button"}


def role_number(name):
    return getattr(Atspi.Role, name.upper().replace(" ", "_"), None)


def same_role(node, wanted):
    actual = node.get_role_name()
    if ROLE_SPELLINGS.get(actual, actual) == ROLE_SPELLINGS.get(wanted, wanted):
        return True
    number = role_number(wanted)
    return number is not None and node.get_role() == number


def find(pid, name, role):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except gi.repository.GLib.Error:
            continue
        for node in walk(app):
            try:
                if node.get_name() not in name.split("|") or (role and not same_role(node, role)):
                    continue
                if not node.get_state_set().contains(Atspi.StateType.SHOWING):
                    continue
                box = node.get_extents(Atspi.CoordType.SCREEN)
            except gi.repository.GLib.Error:
                continue
            if box.width > 0 and box.height > 0:
                return node, box
    return None


def main():
    args = sys.argv[1:]
    mode = args[0] if args and args[0] in ("--gone", "--press", "--box") else ""
    if mode:
        args = args[1:]
    gone = mode == "--gone"
    pid, name = int(args[0]), args[1]
    role = args[2] if len(args) > 2 else "push button"
    limit = float(args[3]) if len(args) > 3 else 30.0
    deadline = time.monotonic() + limit
    while True:
        found = find(pid, name, role)
        if gone and found is None:
            return 0
        if not gone and found is not None:
            node, box = found
            if mode == "--press":
                action = node.get_action_iface()
                if action is None or not action.do_action(0):
                    print(f"control {role!r} named {name!r} cannot be pressed", file=sys.stderr)
                    return 1
                return 0
            if mode == "--box":
                print(box.x, box.y, box.width, box.height)
            else:
                print(box.x + box.width // 2, box.y + box.height // 2)
            return 0
        if time.monotonic() > deadline:
            state = "still a showing" if gone else "no showing"
            print(f"{state} control {role!r} named {name!r}", file=sys.stderr)
            return 1


if __name__ == "__main__":
    sys.exit(main())
