#!/usr/bin/env python3
"""Plays "Ema01" headless (in copies of the demo tree) from shortly before dusk and follows the island's
traffic, its railway and the G.A. outpost's search light.

The script is changed so that the run stays short: the mission starts at START (its "game_time"; its
first events keep their spacing from the start), the train's SWITCHON comes eight game minutes later and
the daily SEARCHLIGHTINGON at 18:00 follows; the deadline's events, earlier in the day, go. Two runs
quick-save at frames EARLY and DUSK (the game is deterministic: the second run is the first one driven
on).

At EARLY the train runs along the railway, between its ends, and the search light is off; at DUSK the
train has reached the railway's far end and stopped there, and the search light is on. At both the cars
drive their lane on the road (the middle of their band, within their clan's area along x), and they have
moved along it between the two.

Two more runs activate the E.M.A. scouts (two jeeps the mission leaves out), hold the G.A. patrol at the
outpost and put the player into a scout; the task force stays at the base. In the run "lane" the player
sits in the jeep parked on the cars' lane: at LANE the car that reached it stands right behind it, blocked,
its horn and flash signals running and its flashers lit (an armed blocker), and the other car stands
behind that one, blocked and silent (an unarmed blocker); the other scout, standing on the road short of
the outpost guns' reach, has not been fired at. In the run "outpost" the player drives that other jeep
toward the outpost: at OUTPOST an emplacement within reach of it has fired (its ammunition is down).

usage: island_traffic.py KARVONEL DEMO_DIR INPUT_MENU
"""
import math
import os
import re
import struct
import sys
import tempfile

from demo_tree import copy_demo_tree
from showroom import chunks, finish, quicksave, start, write_input

EARLY, DUSK = 600, 1500
LANE, OUTPOST = 600, 400
TILE = 65536
START = (17, 40)

# Offsets in the saved forms (after the unit's and the vehicle frame's 576 bytes): the car's drive (its
# speed), the train's running flag, the search light's lighting (its "on" byte) after its turret, and the
# size of the search light's form.
CAR_SPEED = 584 + 4
# The car's flashers' level (0..255, falling by 10 a tick once the lights key is let go); the car drive's
# horn and lights counters (-1 while silent) and its "blocked" byte; the emplacement's gun
# (its ammunition, then its capacity) and the size of its form; the gun's longest reach in world units.
CAR_FLASH = 576
CAR_HORN, CAR_LIGHTS, CAR_BLOCKED = 584 + 88, 584 + 92, 584 + 123
GUN_AMMO, GUN_FORM = 652, 652 + 76
GUN_REACH = 320000
# The player holds the throttle of the jeep on the road to the outpost for 80 frames once the mission
# runs: about two tiles, into the guns' reach.
DRIVE_KEYS = "100 down UP_KEY\n180 up UP_KEY\n"
TRAIN_RUNNING = 588
LIGHT_ON = 652 + 24
LIGHT_FORM = 652 + 88


def substitute(text, subs):
    """Each (pattern, replacement) once in the script's text; a pattern the script lacks ends the run."""
    for pattern, repl in subs:
        text, n = re.subn(pattern, repl, text, count=1, flags=re.M)
        if n != 1:
            raise SystemExit("the script of Ema01 has no line for %r" % pattern)
    return text


def edit_script(text):
    lane = re.search(r'^car_trackarea_0\s+"[^"]*"\s+\S+\s+\S+\s+(\S+)\s+(\S+);', text, flags=re.M)
    if not lane:
        raise SystemExit("no car_trackarea_0 in the script of Ema01")
    lane_z = (float(lane.group(1)) + float(lane.group(2))) / 2
    subs = [
        (r'^game_time\s+.*;', "game_time %d %d;" % START),
        # The train leaves once the mission's first events are done; the deadline's events (earlier in the
        # day) go.
        (r'^(event_timed_\d+\s+)0 10 40 ("SWITCHON" "Island_Railway";)',
         r'\g<1>0 %d %d \2' % (START[0], START[1] + 8)),
        (r'^event_timed_11\s.*$', ""),
        (r'^event_timed_12\s.*$', ""),
    ]
    text = substitute(text, subs)
    # The mission's first events (10:30 to 10:37: the orders, the base's gate opened) keep their spacing
    # from the start.
    text = re.sub(r'^(event_timed_\d+\s+)0 10 3(\d)\b',
                  lambda m: "%s0 %d %d" % (m.group(1), START[0], START[1] + int(m.group(2))), text, flags=re.M)
    return text, lane_z


def with_scouts(text, seat):
    """The script with the scouts activated and the player in scout number seat; the task force holds its
    place at the base and the G.A. patrol at the outpost."""
    subs = [
        (r'^(event_timed_1\s+0 \d+ \d+) 0 "ENTERUNIT" "EMA_TaskForce";', r'\1 %d "ENTERUNIT" "EMA_Scouts";' % seat),
        (r'^(event_timed_2\s+0 \d+ \d+) "AI_FOLLOWME" "EMA" "EMA_TaskForce";', r'\1 "INCVAR" "Scouts_Out";'),
        (r'"AI_PATROLWAY" "GA" "GA_Outpost";', '"AI_HOLDPOSITION" "GA" "GA_Outpost";'),
        (r'^(end\s*)$', 'EMA_Scouts "activate";\n\\1'),
    ]
    text = substitute(text, subs)
    return text


def _bboards(data, pos):
    count = struct.unpack_from("<i", data, pos)[0]
    return pos + 4 + 48 * count


def units(data, au):
    """The units of the action unit: (position, saved form) each, in its order."""
    for kind, body in chunks(data):
        if kind != 12 or body[:32].split(b"\0")[0] != au.encode():
            continue
        if not struct.unpack_from("<i", body, 36)[0]:
            return []
        count = struct.unpack_from("<i", body, 60)[0]
        pos, found = 64, []
        for _ in range(count):
            where = struct.unpack_from("<iii", body, pos)
            pos += 48 + 7 * 4
            size = struct.unpack_from("<i", body, pos)[0]
            form = body[pos + 4:pos + 4 + size]
            pos += 4 + size
            subs = struct.unpack_from("<i", body, pos)[0]
            pos += 4
            for _ in range(subs):
                pos = _bboards(body, pos + 48 + 3 * 4)
            pos = _bboards(body, pos)
            spots = struct.unpack_from("<i", body, pos)[0]
            pos += 4 + 8 * spots + 2 * 4
            found.append((where, form))
            has_target = struct.unpack_from("<I", body, pos)[0]
            pos += 4 + (36 if has_target else 0)
        return found
    raise SystemExit("the quick-save holds no action unit %s" % au)


def word(form, at):
    return struct.unpack_from("<i", form, at)[0]


def tiles(where):
    return "%.2f, %.2f" % (where[0] / TILE, where[2] / TILE)


def guns(data):
    """The emplacements of the outpost: (position, ammunition) each."""
    return [(w, word(f, GUN_AMMO)) for w, f in units(data, "GA_OutpostGuns") if len(f) == GUN_FORM]


def reach(a, b):
    return math.hypot(a[0] - b[0], a[2] - b[2])


def scouts(lane, outpost, lane_z):
    """The checks of the runs with the player in a scout."""
    failed = []
    (jeep, _), (far, _) = units(lane, "EMA_Scouts")
    cars = units(lane, "Island_Traffic")
    print("lane: the parked jeep at %s; the cars at %s" % (tiles(jeep), "; ".join(
        "%s (speed %d, blocked %d, horn %d, lights %d, flash %d)" % (
            tiles(w), word(f, CAR_SPEED), f[CAR_BLOCKED], word(f, CAR_HORN), word(f, CAR_LIGHTS), word(f, CAR_FLASH))
        for w, f in cars)))
    if abs(jeep[2] / TILE - lane_z) > 0.2:
        failed.append("lane: the scout's jeep is not on the cars' lane (%s)" % tiles(jeep))
    # The car that reached the jeep: the nearest behind it on the lane (the cars drive toward the higher x).
    behind = [(jeep[0] - w[0], f) for w, f in cars if w[0] < jeep[0] and abs(w[2] / TILE - lane_z) < 0.2]
    if not behind:
        failed.append("lane: no car on the lane behind the parked jeep")
    else:
        gap, car = min(behind, key=lambda b: b[0])
        if gap > 2 * TILE or abs(word(car, CAR_SPEED)) > 30 or car[CAR_BLOCKED] != 1:
            failed.append("lane: the car behind the jeep has not stopped for it (%.2f tiles back, speed %d)"
                          % (gap / TILE, word(car, CAR_SPEED)))
        if word(car, CAR_HORN) < 0 or word(car, CAR_LIGHTS) < 0 or word(car, CAR_FLASH) <= 0:
            failed.append("lane: the car behind the armed jeep neither honks nor flashes")
        queue = [(w, f) for w, f in cars if f is not car]
        if len(queue) != 1:
            failed.append("lane: not two cars on the island")
        else:
            (w, f), = queue
            if not 0 < jeep[0] - gap - w[0] < 2 * TILE or abs(word(f, CAR_SPEED)) > 30 or f[CAR_BLOCKED] != 1:
                failed.append("lane: the other car has not stopped behind the first (at %s)" % tiles(w))
            if word(f, CAR_HORN) >= 0 or word(f, CAR_LIGHTS) >= 0 or word(f, CAR_FLASH) != 0:
                failed.append("lane: the other car honks or flashes at the unarmed car ahead")
    emplacements = guns(lane)
    print("lane: the other jeep at %s; the emplacements' ammunition %s, %s tiles from it" % (
        tiles(far), [a for _, a in emplacements], ["%.2f" % (reach(w, far) / TILE) for w, _ in emplacements]))
    if len(emplacements) != 2:
        failed.append("lane: the outpost has not two emplacements")
    if any(reach(w, far) <= GUN_REACH for w, _ in emplacements):
        failed.append("lane: the jeep on the road to the outpost starts within the guns' reach")
    if any(a != 60 for _, a in emplacements):
        failed.append("lane: an emplacement fired at a jeep out of its reach")
    (_, _), (driven, form) = units(outpost, "EMA_Scouts")
    emplacements = guns(outpost)
    print("outpost: the player's jeep at %s; the emplacements' ammunition %s, %s tiles from it" % (
        tiles(driven), [a for _, a in emplacements], ["%.2f" % (reach(w, driven) / TILE) for w, _ in emplacements]))
    if not any(a < 60 and reach(w, driven) <= GUN_REACH for w, a in emplacements):
        failed.append("outpost: no emplacement within reach of the player's jeep has fired")
    return failed


def main():
    karvonel, demo, menu_path = sys.argv[1:4]
    with open(menu_path) as f:
        menu = f.read()
    with tempfile.TemporaryDirectory() as work:
        # Each run: its name, its frames, the scout the player sits in (None: the mission's own jeep) and its
        # keys before the quick-save.
        plan = [("early", EARLY, None, ""), ("dusk", DUSK, None, ""), ("lane", LANE, 0, ""),
                ("outpost", OUTPOST, 1, DRIVE_KEYS)]
        runs = []
        for name, frames, seat, keys in plan:
            tree = os.path.join(work, "run_" + name)
            copy_demo_tree(demo, tree, without_saved_games=True)
            os.makedirs(os.path.join(tree, "SavedGames"), exist_ok=True)
            script = os.path.join(tree, "Scripts", "Ema01.txt")
            with open(script, encoding="latin-1") as f:
                text, lane_z = edit_script(f.read())
            if seat is not None:
                text = with_scouts(text, seat)
            with open(script, "w", encoding="latin-1") as f:
                f.write(text)
            area = re.search(r'^event_triggered_\d+\s+0 (\S+) (\S+) (\S+) (\S+) "[^"]*" "AREACONSTRAINT" "ARAB";',
                             text, flags=re.M)
            if not area:
                raise SystemExit("no AREACONSTRAINT for the third clan in the script of Ema01")
            x0, z0, x1, z1 = (float(v) for v in area.groups())
            keys += "%d down F5_KEY\n%d up F5_KEY\n" % (frames - 6, frames - 4)
            runs.append((name, tree, start(karvonel, tree, write_input(work, "input_" + name, menu, keys), frames)))
        saves = {}
        for name, tree, run in runs:
            finish(run, name)
            saves[name] = quicksave(tree)
            if saves[name] is None:
                raise SystemExit("%s: no quick-save was written" % name)
        failed = scouts(saves["lane"], saves["outpost"], lane_z)
        saves = {EARLY: saves["early"], DUSK: saves["dusk"]}
        cars = {}
        for frames, data in saves.items():
            cars[frames] = units(data, "Island_Traffic")
            (train, form), = units(data, "Island_Railway")
            light = [f[LIGHT_ON] for _, f in units(data, "GA_OutpostGuns") if len(f) == LIGHT_FORM]
            print("frame %d: the cars at %s; the train at %s, running %d; the search light on: %s"
                  % (frames, "; ".join("%s (speed %d)" % (tiles(w), word(f, CAR_SPEED)) for w, f in cars[frames]),
                     tiles(train), word(form, TRAIN_RUNNING), light))
            for w, _ in cars[frames]:
                if abs(w[2] / TILE - lane_z) > 0.1 or not x0 - 0.2 <= w[0] / TILE <= x1 + 0.2:
                    failed.append("frame %d: a car is off its lane at %s" % (frames, tiles(w)))
            if len(light) != 1:
                failed.append("frame %d: no search light at the outpost" % frames)
                continue
            if frames == EARLY:
                if word(form, TRAIN_RUNNING) != 1 or not z0 + 0.2 < train[2] / TILE < z1 - 0.2:
                    failed.append("frame %d: the train is not on its way along the railway" % frames)
                if light[0] != 0:
                    failed.append("frame %d: the search light is on before dusk" % frames)
            else:
                if word(form, TRAIN_RUNNING) != 0 or abs(train[2] / TILE - z1) > 0.1:
                    failed.append("frame %d: the train has not stopped at the railway's far end" % frames)
                if light[0] != 1:
                    failed.append("frame %d: the search light is not on at dusk" % frames)
        if any(a[0] == b[0] for (a, _), (b, _) in zip(cars[EARLY], cars[DUSK])):
            failed.append("a car has not moved between the saves")
        if failed:
            raise SystemExit("\n".join(failed))


if __name__ == "__main__":
    main()
