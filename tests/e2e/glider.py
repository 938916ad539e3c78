#!/usr/bin/env python3
"""Glides the hover glider GAViper of the test mission "Showroom" headless, in copies of the demo tree (see
showroom.py: the main menu's button 3 starts the mission, INPUT_MENU clicks it).

"glide": the script puts the player into the glider of the lake lane ("Test_GAViperLake", alone, on the land
west of the lake) with the boats' dummy ("Test_BoatDummy" of the G.A.) on the lake's east shore. The player
glides east over the land and across the lake, locks the dummy and holds the beam (fire 2) while he closes
in on it, and the script destroys the glider once it is past the dummy (x 43.6 tiles); a quick-save
follows. The script counts in mission
variables what its conditions saw: "Land" (the glider on its way over the land, x 35 to 37 tiles), "Lake"
(over the lake's water, x 40 to 42 tiles), "Hit" (the dummy destroyed), "Lost" (the glider destroyed). The
quick-save's wrecks must hold the glider's, its mission variables all four.

"save": the player glides the same way; quick-saved at frame 250 ("saved"), the world glides on and is
quick-saved again at frame 600 ("driven"); quick-loaded and quick-saved in the next frame, once right after the
first save ("again") and once after the glide ("loaded"). As showroom.py's "save" compares them: the two
saves made a frame after the same quick-load must lie far closer to each other than the glide moved the
world, and the glider comes back to where the first save held it.

usage: glider.py KARVONEL DEMO_DIR INPUT_MENU [glide|save ...]
"""
import os
import re
import sys
import tempfile

from flight import unit_positions
from showroom import (before_end, chunks, differing, finish, make_tree, quicksave, quicksaves, start, variables,
                      without_groups, wrecks, write_input)

TILE = 65536
LANE = "Test_GAViperLake"


def glide_script(text):
    text = without_groups(text)
    text = re.sub(r'^event_timed_\d+\s.*$', "", text, flags=re.M)
    return before_end(text, "\n".join([
        "CockpitOnly 1;", "OurUnit 0;",
        LANE + ' "activate";', 'Test_BoatDummy "activate";',
        'Land_A_0 "REACHEDAREA" "%s" %d %d %d %d;' % (LANE, 35 * TILE, 23 * TILE, 37 * TILE, 28 * TILE),
        'Lake_A_0 "REACHEDAREA" "%s" %d %d %d %d;' % (LANE, 40 * TILE, 23 * TILE, 42 * TILE, 28 * TILE),
        'Hit_A_0 "DESTROYED" "Test_BoatDummy";',
        'Lost_A_0 "UNITLOST" "%s";' % LANE,
        'Across_A_0 "REACHEDAREA" "%s" %d 0 4000000 4000000;' % (LANE, round(43.6 * TILE)),
        'event_triggered_0 0 "Land" "INCVAR" "Land";',
        'event_triggered_1 0 "Lake" "INCVAR" "Lake";',
        'event_triggered_2 0 "Hit" "INCVAR" "Hit";',
        'event_triggered_3 0 "Lost" "INCVAR" "Lost";',
        # Once past the dummy the glider is destroyed.
        'event_triggered_4 0 "Across" "DESTROYAU" "%s";' % LANE,
    ]))


# The player's keys: thrust on (the glider rises onto its cushion by itself); the dummy locked as it comes
# near (frame 680, the glider over the lake) and the beam held while it lies within reach; the
# script destroys the glider once it is past the dummy (about frame 900); the quick-save after that.
GLIDE_INPUT = """
60 down UP_KEY
680 down T_KEY
682 up T_KEY
720 down RBUTTON_KEY
950 up RBUTTON_KEY
990 down F5_KEY
992 up F5_KEY
"""
GLIDE_FRAMES = 1000


def run_glide(karvonel, demo, menu, work):
    tree = os.path.join(work, "glide")
    make_tree(demo, tree, glide_script)
    finish(start(karvonel, tree, write_input(work, "glide", menu, GLIDE_INPUT), GLIDE_FRAMES), "glide")
    data = quicksave(tree)
    if data is None:
        raise SystemExit("glide: no quick-save")
    every = variables(data)
    seen = {n: v for n, v in every.items() if "DAMAGE" not in n}
    print("GAViper: %s" % ", ".join("%s %s" % kv for kv in sorted(every.items()) if kv[1]))
    failed = ["not seen: %s" % n for n in ("Land", "Lake", "Hit", "Lost") if not seen.get(n)]
    if b"GAViper\0" not in wrecks(data):
        failed.append("no wreck of the glider")
    if failed:
        raise SystemExit("glide: " + "; ".join(failed))


SAVE_INPUT = """
60 down UP_KEY
250 down F5_KEY
252 up F5_KEY
"""
DRIVEN = "600 down F5_KEY\n602 up F5_KEY\n"
AGAIN = "260 down F9_KEY\n261 down F5_KEY\n262 up F9_KEY\n263 up F5_KEY\n"
LOADED = "610 down F9_KEY\n611 down F5_KEY\n612 up F9_KEY\n613 up F5_KEY\n"


def save_script(text):
    text = glide_script(text)
    return re.sub(r'^event_triggered_4 .*$', "", text, flags=re.M)


def run_save(karvonel, demo, menu, work):
    saves = quicksaves(karvonel, demo, menu, work, save_script, SAVE_INPUT,
                       (("saved", 255, ""), ("driven", 605, DRIVEN), ("again", 270, AGAIN), ("loaded", 620, LOADED)))
    units = {name: b"".join(body for kind, body in chunks(data) if kind == 12 and body.startswith(LANE.encode() + b"\0"))
             for name, data in saves.items()}
    moved = differing(units["saved"], units["driven"])
    back = differing(units["again"], units["loaded"])
    print("the glider glided on differs from the quick-save in %d bytes; a frame after its quick-load, at once "
          "and after the glide, in %d" % (moved, back))
    if not units["saved"] or len(units["loaded"]) != len(units["saved"]) or back * 10 > moved:
        raise SystemExit("the quick-load did not bring the saved glider back")
    at = {name: (unit_positions(data, LANE) or [None])[0] for name, data in saves.items()}
    print("the glider: saved at %s, glided to %s; a frame after the load %s" % (at["saved"], at["driven"], at["again"]))
    if None in at.values():
        raise SystemExit("the glider is missing from a save")
    if abs(at["driven"][0] - at["saved"][0]) < TILE:
        raise SystemExit("the glider did not glide between the saves")
    if any(abs(a - b) > 8000 for a, b in zip(at["saved"], at["again"])):
        raise SystemExit("the glider is elsewhere after the quick-load")


def main():
    karvonel, demo, menu_path = sys.argv[1:4]
    parts = sys.argv[4:] or ["glide", "save"]
    with open(menu_path) as f:
        menu = f.read()
    with tempfile.TemporaryDirectory() as work:
        for part in parts:
            {"glide": run_glide, "save": run_save}[part](karvonel, demo, menu, work)


if __name__ == "__main__":
    main()
