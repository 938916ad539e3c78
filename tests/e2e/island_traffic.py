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

usage: island_traffic.py KARVONEL DEMO_DIR INPUT_MENU
"""
import os
import re
import struct
import sys
import tempfile

from demo_tree import copy_demo_tree
from showroom import chunks, finish, quicksave, start, write_input

EARLY, DUSK = 600, 1500
TILE = 65536
START = (17, 40)

# Offsets in the saved forms (after the unit's and the vehicle frame's 576 bytes): the car's drive (its
# speed), the train's running flag, the search light's lighting (its "on" byte) after its turret, and the
# size of the search light's form.
CAR_SPEED = 584 + 4
TRAIN_RUNNING = 588
LIGHT_ON = 652 + 24
LIGHT_FORM = 652 + 88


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
    for pattern, repl in subs:
        text, n = re.subn(pattern, repl, text, count=1, flags=re.M)
        if n != 1:
            raise SystemExit("the script of Ema01 has no line for %r" % pattern)
    # The mission's first events (10:30 to 10:37: the orders, the base's gate opened) keep their spacing
    # from the start.
    text = re.sub(r'^(event_timed_\d+\s+)0 10 3(\d)\b',
                  lambda m: "%s0 %d %d" % (m.group(1), START[0], START[1] + int(m.group(2))), text, flags=re.M)
    return text, lane_z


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


def main():
    karvonel, demo, menu_path = sys.argv[1:4]
    with open(menu_path) as f:
        menu = f.read()
    with tempfile.TemporaryDirectory() as work:
        runs = []
        for frames in (EARLY, DUSK):
            tree = os.path.join(work, "run_%d" % frames)
            copy_demo_tree(demo, tree, without_saved_games=True)
            os.makedirs(os.path.join(tree, "SavedGames"), exist_ok=True)
            script = os.path.join(tree, "Scripts", "Ema01.txt")
            with open(script, encoding="latin-1") as f:
                text, lane_z = edit_script(f.read())
            with open(script, "w", encoding="latin-1") as f:
                f.write(text)
            area = re.search(r'^event_triggered_\d+\s+0 (\S+) (\S+) (\S+) (\S+) "[^"]*" "AREACONSTRAINT" "ARAB";',
                             text, flags=re.M)
            if not area:
                raise SystemExit("no AREACONSTRAINT for the third clan in the script of Ema01")
            x0, z0, x1, z1 = (float(v) for v in area.groups())
            keys = "%d down F5_KEY\n%d up F5_KEY\n" % (frames - 6, frames - 4)
            runs.append((frames, tree, start(karvonel, tree, write_input(work, "input_%d" % frames, menu, keys),
                                             frames)))
        saves = {}
        for frames, tree, run in runs:
            finish(run, "frame %d" % frames)
            saves[frames] = quicksave(tree)
            if saves[frames] is None:
                raise SystemExit("frame %d: no quick-save was written" % frames)
        failed = []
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
