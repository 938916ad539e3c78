#!/usr/bin/env python3
"""Plays "Ema01" headless (in copies of the demo tree) and follows the G.A. gun boat's river patrol.

The script is changed so that nothing else meets the boat: the G.A. group holds its place at the outpost,
no other G.A. unit that fights is activated, the player sits in the task force's second jeep at the
base, and a day event sends the task force to the river's west bank beside the patrol's path (at game
speed GAME_SPEED its first jeep stands there before the first save). Two runs quick-save at frames EARLY
and LATE (the game is deterministic: the second run is the first one driven on). The gun boat must have
moved along its patrol path and stayed on the river: every position it is seen at lies within a tile of
the path's middle line, and it is seen more than 1.5 tiles from the path's first point. It must have
engaged the jeep on the bank: by the last save the jeep stands within two tiles of the bank's point and
the task force has taken damage from G.A. (the mission variable "EMA_DAMAGE_FROM_GA"), which only the
boat can deal.

usage: river_patrol.py KARVONEL DEMO_DIR INPUT_MENU
"""
import math
import os
import re
import sys
import tempfile

from demo_tree import copy_demo_tree
from showroom import finish, quicksave, start, unit_position, variables, write_input

EARLY, LATE = 700, 1800
GAME_SPEED = 4
TILE = 65536
BANK = (45.0, 39.5)  # the river's west bank beside the patrol's first leg, in tiles


def edit_script(text):
    subs = [
        # The G.A. group holds its place instead of patrolling the road over the ford.
        (r'"AI_PATROLWAY" "GA" "GA_Outpost";', '"AI_HOLDPOSITION" "GA" "GA_Outpost";'),
        # The task force goes to the bank; the player enters its second jeep, which stays at the base (a
        # player in a unit can quick-save), and no jeep follows him.
        (r'^event_timed_0\s.*"AI_HOLDPOSITION".*$',
         'event_timed_0 0 10 30 %.1f %.1f "AI_GOTO" "EMA" "EMA_TaskForce";' % BANK),
        (r'^(event_timed_1\s+0 10 30) 0 "ENTERUNIT"', r'\1 1 "ENTERUNIT"'),
        (r'^event_timed_2\s.*"AI_FOLLOWME".*$', 'event_timed_2 0 10 30 "INCVAR" "River_Test";'),
    ]
    for pattern, repl in subs:
        text, n = re.subn(pattern, repl, text, count=1, flags=re.M)
        if n != 1:
            raise SystemExit("the script of Ema01 has no line for %r" % pattern)
    # No other G.A. unit that fights is activated: whatever hurts the task force is the gun boat.
    text = re.sub(r'^(GA_(?!RiverPatrol\b|Outpost\b|Buildings\b)\w+)\s+"activate";', "", text, flags=re.M)
    return text


def patrol_path(text):
    points = [(int(n), float(x), float(z)) for n, x, z in
              re.findall(r'^GA_RiverPatrol_waypoint_(\d+)\s+([0-9.]+)\s+([0-9.]+);', text, flags=re.M)]
    if len(points) < 2:
        raise SystemExit("no patrol path for GA_RiverPatrol in the script of Ema01")
    return [(x, z) for _, x, z in sorted(points)]


def distance_to_path(path, p):
    best = 1e9
    for (ax, az), (bx, bz) in zip(path, path[1:] + path[:1]):
        dx, dz = bx - ax, bz - az
        t = max(0.0, min(1.0, ((p[0] - ax) * dx + (p[1] - az) * dz) / (dx * dx + dz * dz)))
        best = min(best, math.hypot(p[0] - ax - dx * t, p[1] - az - dz * t))
    return best


def make_tree(demo, tree):
    copy_demo_tree(demo, tree, without_saved_games=True)
    os.makedirs(os.path.join(tree, "SavedGames"), exist_ok=True)
    config = os.path.join(tree, "Vexa.cfg")
    with open(config, encoding="latin-1") as f:
        cfg = f.read()
    cfg, n = re.subn(r"^game_speed\s+.*;", "game_speed %d;" % GAME_SPEED, cfg, flags=re.M)
    if n != 1:
        raise SystemExit("no game_speed in %s" % config)
    with open(config, "w", encoding="latin-1") as f:
        f.write(cfg)
    script = os.path.join(tree, "Scripts", "Ema01.txt")
    with open(script, encoding="latin-1") as f:
        text = edit_script(f.read())
    with open(script, "w", encoding="latin-1") as f:
        f.write(text)
    return text


def main():
    karvonel, demo, menu_path = sys.argv[1:4]
    with open(menu_path) as f:
        menu = f.read()
    with tempfile.TemporaryDirectory() as work:
        runs = []
        for frames in (EARLY, LATE):
            tree = os.path.join(work, "run_%d" % frames)
            text = make_tree(demo, tree)
            keys = "%d down F5_KEY\n%d up F5_KEY\n" % (frames - 6, frames - 4)
            script = write_input(work, "input_%d" % frames, menu, keys)
            runs.append((frames, tree, start(karvonel, tree, script, frames)))
        path = patrol_path(text)
        seen = []
        for frames, tree, run in runs:
            finish(run, "frame %d" % frames)
            data = quicksave(tree)
            if data is None:
                raise SystemExit("frame %d: no quick-save was written" % frames)
            where = unit_position(data, "GA_RiverPatrol")
            if where is None:
                raise SystemExit("frame %d: the quick-save holds no river patrol" % frames)
            damage = variables(data).get("EMA_DAMAGE_FROM_GA", 0.0)
            at = (where[0] / TILE, where[2] / TILE)
            jeep = unit_position(data, "EMA_TaskForce")
            print("frame %d: the gun boat at %.2f, %.2f (%.2f tiles off its path); the task force's first jeep "
                  "at %s; its damage from G.A. %.1f" % (frames, at[0], at[1], distance_to_path(path, at),
                                                        jeep and (jeep[0] / TILE, jeep[2] / TILE), damage))
            seen.append((at, damage, jeep and (jeep[0] / TILE, jeep[2] / TILE)))
        failed = []
        for (at, _, _), frames in zip(seen, (EARLY, LATE)):
            if distance_to_path(path, at) > 1.0:
                failed.append("frame %d: the gun boat has left the river (%.2f, %.2f)" % (frames, at[0], at[1]))
        # It starts 0.7 tiles from the path's first point, down the river.
        if max(math.hypot(at[0] - path[0][0], at[1] - path[0][1]) for at, _, _ in seen) < 1.5:
            failed.append("the gun boat did not patrol")
        _, damage, jeep = seen[-1]
        if jeep is None or math.hypot(jeep[0] - BANK[0], jeep[1] - BANK[1]) > 2.0:
            failed.append("frame %d: the task force's first jeep is not on the bank (%s)" % (LATE, jeep))
        if damage <= 0:
            failed.append("frame %d: the gun boat did not hurt the task force on the bank" % LATE)
        if failed:
            raise SystemExit("\n".join(failed))


if __name__ == "__main__":
    main()
