#!/usr/bin/env python3
"""Plays a demo campaign mission to a win with the player's orders alone, and checks that it is won.

In a copy of the demo tree ("lastmap" set to the mission, "game_speed" 8: a headless frame counts 16
ticks) the input script starts the mission from the main menu's button 3 and commands the player's task
force as a player would (from the tactical map and the comm menu's move orders on the large map); the
mission script itself is not touched. The run must win it: the world state line names the mission, the
level ended before the mission's deadline (the tick the script's last timed event, the one that raises the
deadline variable, falls on), the progress file marks the mission won, and the Print Screen after the end
snaps the debriefing (its dark blue, where the mission-lost screen is dark red).

usage: mission_win.py KARVONEL DEMO_DIR INPUT_SCRIPT MISSION FRAMES
"""
import os
import re
import subprocess
import sys
import tempfile

from compare_picture import read_bmp
from demo_tree import copy_demo_tree
from mission_ends import set_config

TICKS_PER_SECOND = 100


def deadline_tick(script):
    """The ticks from the start to the deadline: the timed event that raises a "_Deadline" variable."""
    with open(script, encoding="latin-1") as f:
        text = f.read()
    start = re.search(r"^game_time\s+(\d+)\s+(\d+);", text, flags=re.M)
    day = re.search(r"^minutes_per_game_day\s+(\d+);", text, flags=re.M)
    event = re.search(r'^event_timed_\d+\s+\d+\s+(\d+)\s+(\d+)\s+"INCVAR"\s+"\w+_Deadline";', text, flags=re.M)
    if not start or not event or not day:
        raise SystemExit("%s: no start time, day length or deadline event" % script)
    minutes = (int(event.group(1)) * 60 + int(event.group(2))) - (int(start.group(1)) * 60 + int(start.group(2)))
    # A game day of 1440 game minutes lasts "minutes_per_game_day" real minutes.
    return minutes * int(day.group(1)) * 60 * TICKS_PER_SECOND // 1440


def main():
    karvonel, demo, script, mission, frames = sys.argv[1:6]
    with tempfile.TemporaryDirectory() as work:
        tree = os.path.join(work, "demo")
        copy_demo_tree(demo, tree, without_saved_games=True)
        config = os.path.join(tree, "Vexa.cfg")
        set_config(config, "lastmap", '"%s"' % mission)
        set_config(config, "game_speed", "8")
        deadline = deadline_tick(os.path.join(tree, "Scripts", mission + ".txt"))
        out = subprocess.run([karvonel, "--data", tree, "--headless", "--frames", frames, "--world-hash",
                              "--input", script], check=True, stdout=subprocess.PIPE, text=True).stdout
        m = re.search(r"^world state [0-9a-f]+ \((\w+), \d+ constructs, tick (\d+)\)$", out, flags=re.M)
        if not m or m.group(1) != mission:
            raise SystemExit("%s: no level of the mission ran:\n%s" % (mission, out))
        tick = int(m.group(2))
        failed = []
        if tick >= deadline:
            failed.append("%s: the level ended at tick %d, not before the deadline at tick %d" % (mission, tick, deadline))
        progress = os.path.join(tree, "Campaigns", "VORLE")
        text = ""
        if os.path.exists(progress):
            with open(progress, encoding="latin-1") as f:
                text = f.read()
        if not re.search(r"^%s 1$" % mission, text, flags=re.M):
            failed.append("%s: the progress file does not mark the mission won" % mission)
        snap = os.path.join(tree, "Snapshots", "sd.bmp")
        if not os.path.exists(snap):
            failed.append("%s: no menu snapshot: the mission did not end" % mission)
        else:
            w, h, rows = read_bmp(snap)
            mean = [sum(px[k] for row in rows for px in row) / (w * h) for k in range(3)]
            print("%s: ended at tick %d (the deadline at tick %d); the snapshot's mean colour %.0f %.0f %.0f"
                  % (mission, tick, deadline, mean[0], mean[1], mean[2]))
            if not (mean[2] > mean[0] + 15 and sum(mean) < 240):
                failed.append("%s: the snapshot is not the debriefing's dark blue" % mission)
        if failed:
            raise SystemExit("\n".join(failed))


if __name__ == "__main__":
    main()
