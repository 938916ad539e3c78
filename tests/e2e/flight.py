#!/usr/bin/env python3
"""Flies the aircraft of the test mission "Showroom" headless, in copies of the demo tree (see showroom.py:
the main menu's button 3 starts the mission, INPUT_MENU clicks it).

"fly": for every flying type a run of its own (side by side), in which the script puts the player into the
type's unit on the test lane ("Test_<type>", alone, standing on the base's concrete) with the target dummies
ahead. The player climbs, flies forward, picks the dummy as his lock target, banks and turns round, fires
the gun and then the second weapon on the way (the lock weapons fire once the lock holds; the transport
has no weapon: the keys do nothing), levels out, comes down and lands; the game is quick-saved once it stands again. A second run of the same script stops after a
quick-save made at the end of the turn. The script counts in mission variables what its conditions saw:
"Out" (the aircraft past x 17 tiles, ahead of the lane), "Lost" (the aircraft destroyed: it must not be).
The save in the air must hold the aircraft well above the concrete and off the lane, the save after the
landing on the concrete again.

"save": the six aircraft of the showroom's task force take off to a point across the base (a day event) while
the player sits in the task force's tank; quick-saved at frame 400 ("saved") with the six in the air, then
the world flies on and is quick-saved again at frame 900 ("driven"); quick-loaded and quick-saved in the
next frame, once right after the first save ("again") and once after the flight ("loaded"). As
showroom.py's "save" compares them: the two saves made a frame after the same quick-load must lie far
closer to each other than the flight moved the world.

usage: flight.py KARVONEL DEMO_DIR INPUT_MENU [fly|save ...]
"""
import os
import re
import struct
import sys
import tempfile

from showroom import (before_end, chunks, differing, finish, make_tree, quicksave, quicksaves, start,
                      variables, without_groups, write_input)

FLYERS = ["EMAHeli", "EMAHarrier", "GAAirBike", "GALgCopter", "MERCHarrier", "TransHeli"]
# The ground of the base's flat concrete (world units) and one tile.
BASE_GROUND = 6400
TILE = 65536


# ---- The units of an action unit in a saved game.

def _bboards(data, pos):
    count = struct.unpack_from("<i", data, pos)[0]
    return pos + 4 + 48 * count


def _saved_con(data, pos):
    """One saved construct: returns its position and where the next record begins."""
    where = struct.unpack_from("<iii", data, pos)
    pos += 48 + 7 * 4
    size = struct.unpack_from("<i", data, pos)[0]
    pos += 4 + size
    subs = struct.unpack_from("<i", data, pos)[0]
    pos += 4
    for _ in range(subs):
        pos = _bboards(data, pos + 48 + 3 * 4)
    pos = _bboards(data, pos)
    spots = struct.unpack_from("<i", data, pos)[0]
    pos += 4 + 8 * spots + 2 * 4
    return where, pos


def unit_positions(data, au):
    """The positions (x, y, z) of the units of the action unit, in its order."""
    for kind, body in chunks(data):
        if kind != 12 or body[:32].split(b"\0")[0] != au.encode():
            continue
        # The name, the pool flag, "placed", the action and its four values, the unit count.
        placed = struct.unpack_from("<i", body, 36)[0]
        if not placed:
            return []
        count = struct.unpack_from("<i", body, 60)[0]
        pos, found = 64, []
        for _ in range(count):
            where, pos = _saved_con(body, pos)
            found.append(where)
            has_target = struct.unpack_from("<I", body, pos)[0]
            pos += 4 + (36 if has_target else 0)
        return found
    return None


# ---- Each type flown.

def fly_script(unit_type):
    def edit(text):
        text = without_groups(text)
        text = re.sub(r'^event_timed_\d+\s.*$', "", text, flags=re.M)
        lane = "Test_" + unit_type
        return before_end(text, "\n".join([
            "CockpitOnly 1;", "OurUnit 0;",
            lane + ' "activate";', 'Test_DummyA "activate";',
            'Out_A_0 "REACHEDAREA" "%s" %d 0 4000000 4000000;' % (lane, 17 * TILE),
            'Lost_A_0 "UNITLOST" "%s";' % lane,
            'event_triggered_0 0 "Out" "INCVAR" "Out";',
            'event_triggered_1 0 "Lost" "INCVAR" "Lost";',
        ]))
    return edit


# The player's keys: the climb (the rotors or jets spin up first); thrust forward; the next target picked; a
# bank to the right (the pointer moved), which turns the heading round; the gun fired on the way, then the
# second weapon; level again, thrust off and
# down to the ground; the quick-save once it stands. The "up" run stops after a quick-save at the end of
# the turn, in the air.
FLY_INPUT = """
60 down PAGEUP_KEY
80 up PAGEUP_KEY
100 down UP_KEY
120 down T_KEY
122 up T_KEY
180 move 3000 0
200 down LBUTTON_KEY
240 up LBUTTON_KEY
240 down RBUTTON_KEY
270 up RBUTTON_KEY
296 down F5_KEY
298 up F5_KEY
300 move -3000 0
300 up UP_KEY
320 down PAGEDOWN_KEY
500 up PAGEDOWN_KEY
516 down F5_KEY
518 up F5_KEY
"""
UP_FRAMES, WHOLE_FRAMES = 300, 520


def run_fly(karvonel, demo, menu, work):
    runs = []
    for unit_type in FLYERS:
        for name, frames in (("up", UP_FRAMES), ("whole", WHOLE_FRAMES)):
            tree = os.path.join(work, "%s_%s" % (unit_type, name))
            make_tree(demo, tree, fly_script(unit_type))
            script = write_input(work, "%s_%s" % (unit_type, name), menu, FLY_INPUT)
            runs.append((unit_type, name, tree, start(karvonel, tree, script, frames)))
    saves, failed = {}, []
    for unit_type, name, tree, run in runs:
        finish(run, "%s (%s)" % (unit_type, name))
        saves[unit_type, name] = quicksave(tree)
    for unit_type in FLYERS:
        up, whole = saves[unit_type, "up"], saves[unit_type, "whole"]
        if up is None or whole is None:
            failed.append("%s: no quick-save" % unit_type)
            continue
        lane = "Test_" + unit_type
        top, end = unit_positions(up, lane), unit_positions(whole, lane)
        seen = {n: v for n, v in variables(whole).items() if "DAMAGE" not in n}
        print("%s: %s; at the top %s, landed at %s" % (unit_type, ", ".join("%s %s" % kv for kv in sorted(seen.items())),
                                                     top, end))
        missing = [n for n in ("Out",) if not seen.get(n)]
        if missing:
            failed.append("%s: not seen: %s" % (unit_type, " ".join(missing)))
        if seen.get("Lost") or not top or not end:
            failed.append("%s: the aircraft was lost" % unit_type)
            continue
        if top[0][1] < BASE_GROUND + 10000:
            failed.append("%s: at the top of the climb only %d above the concrete" % (unit_type, top[0][1] - BASE_GROUND))
        if abs(end[0][1] - BASE_GROUND) > 1500:
            failed.append("%s: not down on the concrete after the landing (%d above it)" % (unit_type, end[0][1] - BASE_GROUND))
        # The turn: the lane runs along z 49.5 tiles; the circle ends a tile and more off it.
        if abs(top[0][2] - 49.5 * TILE) < TILE or abs(end[0][2] - 49.5 * TILE) < TILE:
            failed.append("%s: no turn off the lane" % unit_type)
    if failed:
        raise SystemExit("\n".join(failed))


# ---- Quick-save and quick-load with the task force's six aircraft in the air.

SAVE_INPUT = """
400 down F5_KEY
402 up F5_KEY
"""
DRIVEN = "900 down F5_KEY\n902 up F5_KEY\n"
AGAIN = "410 down F9_KEY\n411 down F5_KEY\n412 up F9_KEY\n413 up F5_KEY\n"
LOADED = "910 down F9_KEY\n911 down F5_KEY\n912 up F9_KEY\n913 up F5_KEY\n"


def save_script(text):
    return before_end(text, "\n".join([
        "CockpitOnly 1;", "OurUnit 1;",
        # (events 0 to 10 are the showroom's own)
        'event_timed_11 0 10 31 28.0 40.0 "AI_GOTO" "EMA" "Showroom_EMA_Air";']))


def run_save(karvonel, demo, menu, work):
    saves = quicksaves(karvonel, demo, menu, work, save_script, SAVE_INPUT,
                       (("saved", 405, ""), ("driven", 905, DRIVEN), ("again", 420, AGAIN), ("loaded", 920, LOADED)))
    # (the air group's fourth unit is the hover glider, which glides on its cushion: glider.py's)
    group = unit_positions(saves["saved"], "Showroom_EMA_Air") or []
    air = group[:3] + group[4:]
    print("the aircraft at the quick-save: %s" % air)
    low = [where for where in air or [] if where[1] < BASE_GROUND + 10000]
    if not air or len(air) != len(FLYERS) or low:
        raise SystemExit("the %d aircraft are not in the air at the quick-save" % len(FLYERS))
    # The aircraft's action unit alone: the units standing about change little either way.
    units = {name: b"".join(body for kind, body in chunks(data) if kind == 12 and body.startswith(b"Showroom_EMA_Air\0"))
             for name, data in saves.items()}
    moved = differing(units["saved"], units["driven"])
    back = differing(units["again"], units["loaded"])
    print("the aircraft flown on differ from the quick-save in %d bytes; a frame after its quick-load, at once "
          "and after the flight, in %d" % (moved, back))
    if len(units["loaded"]) != len(units["saved"]) or back * 10 > moved:
        raise SystemExit("the quick-load did not bring the saved world back")
    # The aircraft themselves come back: the save a frame after the load holds them a frame's flight (some
    # 4000 units) from where the quick-save did, not the ten frames' flight they had gone on without it.
    again = unit_positions(saves["again"], "Showroom_EMA_Air")
    if not again or any(abs(a[i] - b[i]) > 8000 for a, b in zip(air, again) for i in range(3)):
        raise SystemExit("the aircraft are elsewhere after the quick-load: %s against %s" % (again, air))


def main():
    karvonel, demo, menu_path = sys.argv[1:4]
    parts = sys.argv[4:] or ["fly", "save"]
    with open(menu_path) as f:
        menu = f.read()
    with tempfile.TemporaryDirectory() as work:
        for part in parts:
            {"fly": run_fly, "save": run_save}[part](karvonel, demo, menu, work)


if __name__ == "__main__":
    main()
