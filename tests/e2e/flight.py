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

"crash": the player flies the E.M.A. jet of its test lane up, forward at full thrust and down into the
ground without easing off; quick-saved a little after the crash, the jet's shield or structure stands below
its maxima (the crash hurt it) and the day's damage variables stay 0 (no enemy did).

"attack": the E.M.A. helicopter of its test lane, left to its AI, is sent toward the G.A. dummy ahead of it
(a jeep, a ground unit), while the player sits in a jeep three tiles away: it rises to its fighting height and fires on the dummy until it is destroyed,
which ends the level. Runs side by side quick-save at a row of frames (one each): in the saves taken from
its first hit on (the G.A.'s damage from E.M.A. above 0) until the dummy is gone it flies below its cruising
height and comes down to its fighting height above the ground; the dummy is destroyed before the frames
run out.

usage: flight.py KARVONEL DEMO_DIR INPUT_MENU [fly|save|crash|attack ...]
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


def _saved_block(data, pos):
    """The unit's own saved block (its GETITFCDATA form) in one saved construct."""
    size = struct.unpack_from("<i", data, pos + 48 + 7 * 4)[0]
    start = pos + 48 + 7 * 4 + 4
    return data[start:start + size]


# Where a vehicle's saved block keeps its state (shield, structure, energy) and then its maxima: after the
# unit record's 516 bytes, the three look words and the four impact bytes.
STATE_AT = 516 + 12 + 4


def unit_states(data, au):
    """The (shield, structure, most shield, most structure) of the units of the action unit, in its order."""
    for kind, body in chunks(data):
        if kind != 12 or body[:32].split(b"\0")[0] != au.encode():
            continue
        if not struct.unpack_from("<i", body, 36)[0]:
            return []
        count = struct.unpack_from("<i", body, 60)[0]
        pos, found = 64, []
        for _ in range(count):
            block = _saved_block(body, pos)
            shield, structure, _, most_shield, most_structure = struct.unpack_from("<iiiii", block, STATE_AT)
            found.append((shield, structure, most_shield, most_structure))
            _, pos = _saved_con(body, pos)
            has_target = struct.unpack_from("<I", body, pos)[0]
            pos += 4 + (36 if has_target else 0)
        return found
    return None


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
    again = unit_positions(saves["again"], "Showroom_EMA_Air") or []
    again = again[:3] + again[4:]
    if not again or any(abs(a[i] - b[i]) > 8000 for a, b in zip(air, again) for i in range(3)):
        raise SystemExit("the aircraft are elsewhere after the quick-load: %s against %s" % (again, air))


# ---- A crash at speed.

# The climb, full thrust forward, then down into the ground with the thrust held; quick-saved after.
CRASH_INPUT = """
60 down PAGEUP_KEY
100 up PAGEUP_KEY
100 down UP_KEY
180 down PAGEDOWN_KEY
%d down F5_KEY
%d up F5_KEY
"""
CRASH_FRAMES = 330
CRASHER = "EMAHarrier"


def run_crash(karvonel, demo, menu, work):
    tree = os.path.join(work, "crash")
    make_tree(demo, tree, fly_script(CRASHER))
    script = write_input(work, "crash", menu, CRASH_INPUT % (CRASH_FRAMES - 6, CRASH_FRAMES - 4))
    finish(start(karvonel, tree, script, CRASH_FRAMES), "crash")
    data = quicksave(tree)
    if data is None:
        raise SystemExit("crash: no quick-save")
    lane = "Test_" + CRASHER
    states, where = unit_states(data, lane), unit_positions(data, lane)
    damage = {n: v for n, v in variables(data).items() if "DAMAGE" in n and v}
    print("crash: the jet at %s, shield, structure and their maxima %s; damage variables %s" % (where, states, damage))
    if not states:
        raise SystemExit("crash: the jet is not in the quick-save")
    shield, structure, most_shield, most_structure = states[0]
    if shield >= most_shield and structure >= most_structure:
        raise SystemExit("crash: the jet is unhurt")
    if damage:
        raise SystemExit("crash: an enemy's damage was counted: %s" % damage)


# ---- An AI helicopter attacks a ground unit.

FIGHTING_HEIGHT, CRUISING_HEIGHT = 18000, 30000
ATTACK_SAVES = list(range(150, 360, 10))
ATTACK_FRAMES = 1500


def attack_script(text):
    text = without_groups(text)
    text = re.sub(r'^event_(timed|triggered)_\d+\s.*$', "", text, flags=re.M)
    return before_end(text, "\n".join([
        # The player sits in the jeep the showroom keeps for its wreck (here left whole), three tiles from the
        # dummy (a quick-save wants a player's unit), and stays out of the fight.
        "CockpitOnly 1;", "OurUnit 0;", 'Showroom_Wreck "activate";',
        'Test_EMAHeli "activate";', 'Test_DummyA "activate";',
        'Hit_A_0 "DESTROYED" "Test_DummyA";',
        # Sent toward the dummy: on its way the helicopter engages what it meets.
        'event_timed_0 0 10 31 15.2 49.5 "AI_GOTO" "EMA" "Test_EMAHeli";',
        'event_triggered_0 1 "Hit" "CLANSUCCESS" "EMA";']))


def run_attack(karvonel, demo, menu, work):
    runs = []
    for frame in ATTACK_SAVES:
        tree = os.path.join(work, "attack_%d" % frame)
        make_tree(demo, tree, attack_script)
        keys = "%d down F5_KEY\n%d up F5_KEY\n" % (frame, frame + 2)
        runs.append((frame, tree, start(karvonel, tree, write_input(work, "attack_%d" % frame, menu, keys), frame + 4)))
    whole = os.path.join(work, "attack_whole")
    make_tree(demo, whole, attack_script)
    whole_run = start(karvonel, whole, write_input(work, "attack_whole", menu, ""), ATTACK_FRAMES)
    rows, attacking = [], []
    for frame, tree, run in runs:
        finish(run, "attack at frame %d" % frame)
        data = quicksave(tree)
        if data is None:
            continue  # the level was ending (the dummy destroyed): no quick-save then
        heli = unit_positions(data, "Test_EMAHeli")
        damage = variables(data).get("GA_DAMAGE_FROM_EMA", 0.0)
        if not heli:
            raise SystemExit("attack: the helicopter is gone at frame %d" % frame)
        height = heli[0][1] - BASE_GROUND
        rows.append("frame %d: %d above the ground, G.A. damage %g" % (frame, height, damage))
        if damage > 0:
            attacking.append(height)
    m = re.search(r"^world state [0-9a-f]+ \(\w+, \d+ constructs, tick (\d+)\)$", finish(whole_run, "attack"),
                  flags=re.M)
    print("attack:\n  " + "\n  ".join(rows) + "\n  the whole run: %s" % (m.group(0) if m else "no world state"))
    failed = []
    # From its first hit on the dummy until the dummy is gone the helicopter stays below its cruising height
    # and comes down to its fighting height.
    if not attacking:
        failed.append("the helicopter hurt the dummy in none of the saves")
    elif max(attacking) >= CRUISING_HEIGHT or abs(min(attacking) - FIGHTING_HEIGHT) > 3000:
        failed.append("the helicopter attacked from %s above the ground, not from its fighting height %d"
                      % (attacking, FIGHTING_HEIGHT))
    # A level that ends before the frames run out prints a tick short of twice the frames.
    if not m or int(m.group(1)) >= 2 * ATTACK_FRAMES - 100:
        failed.append("the dummy was not destroyed")
    if failed:
        raise SystemExit("attack: " + "; ".join(failed))


def main():
    karvonel, demo, menu_path = sys.argv[1:4]
    parts = sys.argv[4:] or ["fly", "save"]
    with open(menu_path) as f:
        menu = f.read()
    with tempfile.TemporaryDirectory() as work:
        for part in parts:
            {"fly": run_fly, "save": run_save, "crash": run_crash, "attack": run_attack}[part](karvonel, demo, menu, work)


if __name__ == "__main__":
    main()
