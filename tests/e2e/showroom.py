#!/usr/bin/env python3
"""Plays the test mission "Showroom" headless, in copies of the demo tree whose "lastmap" names it (the main
menu's button 3 starts it, INPUT_MENU clicks it).

"types": for every vehicle type (and each other folder of a type: the cool jeep without struts, the
six-wheeled off-road car) a run of its own (side by side), in which the script puts the player into
the type's unit on the test lane ("Test_<type>", alone; "CockpitOnly", "OurUnit 0") with the two target
dummies ahead ("Test_DummyA" of the G.A., "Test_DummyB" of the third clan, made hostile); the boats' lane
lies on the lake, with their one dummy ("Test_BoatDummy" of the G.A.) on its shore. The player locks the
first dummy and fires the first weapon at it; once the script's second phase has begun (a game minute
later) he locks the second and fires the second weapon (the types that have one); then he backs away from
them and turns; a day event destroys his unit; a quick-save follows. The script counts in mission
variables what its conditions saw: "Hit1" (dummy A destroyed in the first phase, for the armed types),
"Hit2" (dummy B in the second), "Moved" (the unit a known distance back, 0.3 tiles past its start; a boat,
which has no reverse, drives ahead instead), "Turned" (off the lane by 0.2 tiles to either side), "Lost"
(the unit destroyed); the quick-save holds
them, and its wrecks must hold the type's.

"save": the player drives the tank of the showroom's task force while the rest of the task force drives
to the camp, both sides' boats cross the water (day events) and their cars drive their roads; quick-saved at frame 300 ("saved"), then the world drives on and is quick-saved
again at frame 1000 ("driven"); quick-loaded and quick-saved in the next frame, once right after the first
save ("again") and once after the drive ("loaded"). As tests/e2e/tactical_map.py compares its saves: the
two saves made a frame after the same quick-load must lie far closer to each other than the drive moved
the world (whatever a load failed to bring back would differ between them).

"fight": without player input (the player stays on the tactical map) day events send both sides to the
camp on the road, the G.A. group over the ford; they fight until one side is gone and the script ends the
mission. Two runs with frame limits FIGHT_FRAMES and FIGHT_FRAMES + 400 print the same "--world-hash" line.

"hover": each hovercraft type driven by the AI from the lake onto its east land, back across the lake and
onto its west land (the script counts each stage; the quick-save at the end finds it on the land).

usage: showroom.py KARVONEL DEMO_DIR INPUT_MENU [types|save|fight|ai|walker|hover ...]
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

from demo_tree import copy_demo_tree

FIGHT_FRAMES = 9000
TYPES = [("EMATank", 2), ("EMAHaubitze", 1), ("EMALinebacker", 2), ("EMASnowMob", 1),
         ("EMALauncher", 1), ("EMACoolJeep", 2), ("EMACoolJeepPlain", 2), ("EMAManticor", 1), ("Car4WD", 0),
         ("Car4WD6", 0), ("GAJeep", 1), ("GALauncher", 1), ("MERCHummer", 2), ("GADTank", 2), ("GAGrand", 2),
         ("GAHaubitze", 1), ("GAMedTank", 2), ("MERCTank", 2), ("GunBoat", 1), ("SpeedBoat", 0), ("GAViper", 2),
         ("EMAHover", 1), ("GAAmph", 2), ("Car", 0), ("CruiserCannon", 1)]
# The wheeled types steer by a wheel lock that builds up slowly, the boats by a bank: they hold the turn key
# longer.
WHEELED = {"EMALauncher", "EMACoolJeep", "EMACoolJeepPlain", "EMAManticor", "Car4WD", "Car4WD6", "GAJeep",
           "GALauncher", "MERCHummer", "Car"}
# A standing gun neither backs away nor turns off its lane: it aims, fires and dies.
STANDING = {"CruiserCannon"}
# (the walker, which turns only while a foot steps and walks slowly, has a run of its own: "walker")
# Each lane's start (x, z in tiles; the unit faces +x) and its dummies (the second where there is one).
LAND_LANE = ((14.0, 49.5), ("Test_DummyA", "Test_DummyB"))
BOAT_LANES = {"GunBoat": ((42.2, 25.6), ("Test_BoatDummy",)), "SpeedBoat": ((41.5, 25.6), ("Test_BoatDummy",))}
BOATS = set(BOAT_LANES)
# The hover glider has no reverse either (its brake only takes the thrust back): it glides ahead, and it
# turns by a bank (the pointer moved, as the aircraft do).
GLIDERS = {"GAViper"}
# The hovercraft share the boats' lane on the lake and, as the boats do, drive ahead (over the shore
# beyond the dummy onto the land: the run from the lake onto land) and hold the turn key longer (their
# flaps turn them by their speed).
HOVER = {"EMAHover", "GAAmph"}
BOAT_LANES.update({t: ((42.2, 25.6), ("Test_BoatDummy",)) for t in HOVER})
AHEAD = BOATS | HOVER
TILE = 65536


# ---- The tree copies and the runs.

def make_tree(demo, tree, script_edit, game_speed=None):
    copy_demo_tree(demo, tree, without_saved_games=True)
    os.makedirs(os.path.join(tree, "SavedGames"), exist_ok=True)
    config = os.path.join(tree, "Vexa.cfg")
    with open(config, encoding="latin-1") as f:
        text = f.read()
    text, n = re.subn(r'^lastmap\s+.*;', 'lastmap "Showroom";', text, flags=re.M)
    if n != 1:
        raise SystemExit("no lastmap in %s" % config)
    if game_speed is not None:
        text, n = re.subn(r'^game_speed\s+.*;', 'game_speed %d;' % game_speed, text, flags=re.M)
        if n != 1:
            raise SystemExit("no game_speed in %s" % config)
    with open(config, "w", encoding="latin-1") as f:
        f.write(text)
    script = os.path.join(tree, "Scripts", "Showroom.txt")
    with open(script, encoding="latin-1") as f:
        text = f.read()
    text = script_edit(text)
    with open(script, "w", encoding="latin-1") as f:
        f.write(text)


def start(karvonel, tree, script, frames):
    return subprocess.Popen([karvonel, "--data", tree, "--headless", "--frames", str(frames), "--world-hash",
                             "--input", script], stdout=subprocess.PIPE, text=True)


def finish(run, name):
    out, _ = run.communicate()
    if run.returncode != 0:
        raise SystemExit("%s: the game ended with code %d:\n%s" % (name, run.returncode, out))
    return out


def without_groups(text):
    """The showroom with none of its groups: only what a run activates itself."""
    return re.sub(r'^(Showroom_(EMA|GA)(_Boats|_Air|_Fixed|_Civil|_Rail|_Walker)?|Showroom_Wreck)\s+"activate";', "", text,
                  flags=re.M)


def before_end(text, lines):
    text, n = re.subn(r"^end\s*$", lines + "\nend", text, count=1, flags=re.M)
    if n != 1:
        raise SystemExit("no end in the showroom's script")
    return text


def write_input(work, name, menu, lines):
    path = os.path.join(work, name + ".txt")
    with open(path, "w") as f:
        f.write(menu + "\n" + lines)
    return path


# ---- The saved game: its chunks, mission variables, action units and wrecks.

def chunks(data):
    if data[:4] != b"QZGM":
        raise SystemExit("the quick-save is no saved game")
    # After the 600-byte header, each chunk: its type and its size (counting these two words), its body.
    out, pos = [], 600
    while pos + 8 <= len(data):
        kind, size = struct.unpack_from("<II", data, pos)
        if size < 8:
            raise SystemExit("a chunk of the quick-save has the size %d" % size)
        out.append((kind, data[pos + 8:pos + size]))
        pos += size
    return out


def variables(data):
    """The mission variables: the table at the end of the world state, which begins with the AI's damage
    variables (64-byte names, each followed by its float)."""
    state = [body for kind, body in chunks(data) if kind == 15]
    first = b"EMA_DAMAGE_FROM_EMA"
    at = state[0].find(first + b"\0" * (64 - len(first))) if state else -1
    if at < 4:
        raise SystemExit("no mission variables in the quick-save")
    count = struct.unpack_from("<i", state[0], at - 4)[0]
    found = {}
    for i in range(count):
        entry = state[0][at + 68 * i:at + 68 * (i + 1)]
        found[entry[:64].split(b"\0")[0].decode("latin-1")] = struct.unpack_from("<f", entry, 64)[0]
    return found


def wrecks(data):
    bodies = [body for kind, body in chunks(data) if kind == 14]
    return bodies[0] if bodies else b""


def unit_position(data, au):
    for kind, body in chunks(data):
        if kind == 12 and body[:32].split(b"\0")[0] == au.encode() and len(body) >= 76:
            return struct.unpack_from("<iii", body, 64)
    return None


def quicksave(tree):
    path = os.path.join(tree, "SavedGames", "quicksave")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


# ---- The runs of every tracked type.

def type_script(unit_type):
    """The showroom with only the type's test unit and the dummies, and the conditions that count."""
    def edit(text):
        text = without_groups(text)
        text = re.sub(r'^event_timed_\d+\s.*$', "", text, flags=re.M)
        text = re.sub(r'^ARAB_hostility\s.*$', 'ARAB_hostility      "HOSTILE" "EMA";', text, flags=re.M)
        lane = "Test_" + unit_type
        (x, z), dummies = BOAT_LANES.get(unit_type, LAND_LANE)
        # A boat has no reverse: it moves ahead, toward the dummy, instead of backing away (so do the
        # hovercraft, onto the land).
        if unit_type in AHEAD or unit_type in GLIDERS:
            moved = 'Moved_A_0 "REACHEDAREA" "%s" %d 0 4000000 4000000;' % (lane, round((x + 0.3) * TILE))
        else:
            moved = 'Moved_A_0 "REACHEDAREA" "%s" 0 0 %d 4000000;' % (lane, round((x - 0.3) * TILE))
        # (a lane of one dummy counts it in both phases; the types it serves have one weapon or none)
        hits = ['HitA_A_0 "DESTROYED" "%s";' % dummies[0], 'HitA_A_1 "VARLESS" "Phase" 1;',
                'HitB_A_0 "DESTROYED" "%s";' % dummies[-1], 'HitB_A_1 "VARGREATER" "Phase" 0;']
        return before_end(text, "\n".join([
            "CockpitOnly 1;", "OurUnit 0;", lane + ' "activate";'] + ['%s "activate";' % d for d in dummies] + hits + [
            moved,
            'Turned_A_0 "REACHEDAREA" "%s" 0 0 4000000 %d;' % (lane, round((z - 0.2) * TILE)),
            'Turned_B_0 "REACHEDAREA" "%s" 0 %d 4000000 4000000;' % (lane, round((z + 0.2) * TILE)),
            'Lost_A_0 "UNITLOST" "%s";' % lane,
            'event_triggered_0 0 "HitA" "INCVAR" "Hit1";',
            'event_triggered_1 0 "HitB" "INCVAR" "Hit2";',
            'event_triggered_2 0 "Moved" "INCVAR" "Moved";',
            'event_triggered_3 0 "Turned" "INCVAR" "Turned";',
            'event_triggered_4 0 "Lost" "INCVAR" "Lost";',
            'event_timed_0 0 10 33 "INCVAR" "Phase";',
            'event_timed_1 0 10 39 "DESTROYAU" "%s";' % lane,
        ]))
    return edit


# The player's keys: lock the nearest dummy, look level (the centre key) and fire the first weapon once it
# is ready (a weapon is
# loaded for its fire delay from its placing on); in the second phase (from game
# minute 10:33, frame 190) lock the next and fire the second weapon once the lock is complete; back away
# from the dummies and turn; quick-save after the unit's destruction (10:39).
TYPE_INPUT = """
60 down T_KEY
62 up T_KEY
100 down C_KEY
102 up C_KEY
130 down LBUTTON_KEY
136 up LBUTTON_KEY
200 down T_KEY
202 up T_KEY
290 down RBUTTON_KEY
300 up RBUTTON_KEY
320 down DOWN_KEY
380 down RIGHT_KEY
384 up RIGHT_KEY
480 up DOWN_KEY
500 down F5_KEY
502 up F5_KEY
"""


def run_types(karvonel, demo, menu, work):
    runs = []
    for unit_type, weapons in TYPES:
        tree = os.path.join(work, unit_type)
        make_tree(demo, tree, type_script(unit_type))
        keys = TYPE_INPUT
        if unit_type in WHEELED or unit_type in BOATS or unit_type in HOVER:
            keys = keys.replace("384 up RIGHT_KEY", "470 up RIGHT_KEY")
        if unit_type in AHEAD or unit_type in GLIDERS:
            keys = keys.replace("DOWN_KEY", "UP_KEY")  # ahead instead of back
        if unit_type in GLIDERS:
            keys = keys.replace("380 down RIGHT_KEY\n384 up RIGHT_KEY\n", "380 move 3000 0\n440 move -3000 0\n")
        if unit_type == "Car":  # a slow reverse: it turns from the start of the backing to its end
            keys = keys.replace("380 down RIGHT_KEY", "322 down RIGHT_KEY")
            keys = keys.replace("470 up RIGHT_KEY", "478 up RIGHT_KEY")
        script = write_input(work, unit_type, menu, keys)
        runs.append((unit_type, weapons, tree, start(karvonel, tree, script, 510)))
    failed = []
    for unit_type, weapons, tree, run in runs:
        finish(run, unit_type)
        data = quicksave(tree)
        if data is None:
            failed.append("%s: no quick-save" % unit_type)
            continue
        wanted = (["Lost"] if unit_type in STANDING else ["Moved", "Turned", "Lost"]) + ["Hit1", "Hit2"][:weapons]
        seen = {name: value for name, value in variables(data).items() if "DAMAGE" not in name}
        where = unit_position(data, "Test_" + unit_type)
        print("%s: %s, at %s" % (unit_type, ", ".join("%s %s" % kv for kv in sorted(seen.items())), where))
        missing = [name for name in wanted if not seen.get(name)]
        if missing:
            failed.append("%s: not seen: %s" % (unit_type, " ".join(missing)))
        if (unit_type.encode() + b"\0") not in wrecks(data):
            failed.append("%s: no wreck of it" % unit_type)
    if failed:
        raise SystemExit("\n".join(failed))


# ---- The walker: the player in the walker on its test lane locks the first dummy and fires the beam at it
# (the arm unfolds, the beam warms up and burns it down), walks ahead and back past its start, and dies into
# its wreck (the day event of the type runs); a quick-save follows.

WALKER_INPUT = """
60 down T_KEY
62 up T_KEY
70 down C_KEY
72 up C_KEY
130 down RBUTTON_KEY
170 up RBUTTON_KEY
190 down UP_KEY
260 up UP_KEY
270 down DOWN_KEY
440 up DOWN_KEY
500 down F5_KEY
502 up F5_KEY
"""


def walker_script(text):
    text = type_script("GAMech")(text)
    (x, z), _ = LAND_LANE
    return before_end(text, "\n".join([
        'Ahead_A_0 "REACHEDAREA" "Test_GAMech" %d 0 4000000 4000000;' % round((x + 0.05) * TILE),
        'Back_A_0 "REACHEDAREA" "Test_GAMech" 0 0 %d 4000000;' % round((x - 0.05) * TILE),
        'event_triggered_5 0 "Ahead" "INCVAR" "Ahead";',
        'event_triggered_6 0 "Back" "INCVAR" "Back";',
    ]))


def run_walker(karvonel, demo, menu, work):
    tree = os.path.join(work, "walker")
    make_tree(demo, tree, walker_script)
    run = start(karvonel, tree, write_input(work, "walker", menu, WALKER_INPUT), 510)
    finish(run, "GAMech")
    data = quicksave(tree)
    if data is None:
        raise SystemExit("GAMech: no quick-save")
    seen = {name: value for name, value in variables(data).items() if "DAMAGE" not in name}
    print("GAMech: %s, at %s" % (", ".join("%s %s" % kv for kv in sorted(seen.items())),
                                 unit_position(data, "Test_GAMech")))
    missing = [name for name in ["Hit1", "Ahead", "Back", "Lost"] if not seen.get(name)]
    failed = ["GAMech: not seen: %s" % " ".join(missing)] if missing else []
    if b"GAMech\0" not in wrecks(data):
        failed.append("GAMech: no wreck of it")
    if failed:
        raise SystemExit("\n".join(failed))


# ---- The launchers driven by the AI: each fires only at its lock target, so it locks on, presses the
# next-target key until the lock is the target, and fires; the mission is won when a dummy breaks.

LAUNCHERS = ["EMALauncher", "GALauncher"]
AI_FRAMES = 1500


def ai_script(unit_type):
    def edit(text):
        text = type_script(unit_type)(text)
        text = re.sub(r'^(CockpitOnly|OurUnit)\s.*$', "", text, flags=re.M)
        text = re.sub(r'^event_(timed|triggered)_\d+\s.*$', "", text, flags=re.M)
        # Sent toward the dummies: a unit on its way engages what it meets.
        return before_end(text, "\n".join([
            'event_timed_0 0 10 31 15.2 49.5 "AI_GOTO" "EMA" "Test_%s";' % unit_type,
            'event_triggered_0 1 "HitA" "CLANSUCCESS" "EMA";',
            'event_triggered_1 1 "HitB" "CLANSUCCESS" "EMA";']))
    return edit


def run_ai(karvonel, demo, menu, work):
    runs = []
    for unit_type in LAUNCHERS:
        tree = os.path.join(work, "ai_" + unit_type)
        make_tree(demo, tree, ai_script(unit_type))
        runs.append((unit_type, start(karvonel, tree, write_input(work, "ai_" + unit_type, menu, ""), AI_FRAMES)))
    failed = []
    for unit_type, run in runs:
        m = LINE.search(finish(run, unit_type))
        print("%s: %s" % (unit_type, m.group(0) if m else "no world state"))
        # A level that ends before the frames run out prints a tick short of twice the frames.
        if not m or int(m.group(1)) >= 2 * AI_FRAMES - 100:
            failed.append("%s: the AI's launcher broke no dummy" % unit_type)
    if failed:
        raise SystemExit("\n".join(failed))


# ---- The hovercraft from land into the lake and out again, driven by the AI: each type's test unit
# (alone, on the lake near its east shore) is sent toward a point well beyond that shore (it crosses onto
# the land at speed); once on the land, west across the lake onto the land beyond its west shore. The script counts what its conditions saw, in order:
# "East" (on the land east of the lake, 1.07 lake radii from its middle or more, where the lake's bowl has
# nearly risen to the island's ground), "Lake" (then within the deep middle of the lake, whose floor lies
# far below the water), "West" (then on the land west of it, as far from the middle). The quick-save at
# the end finds the craft on the west land, riding on the ground there, far above the water surface.
# (The player sits in the jeep of its land lane at the base.)

LAKE = (39.7, 25.6)  # the lake's middle (x, z in tiles); its radius 3.84 tiles
EAST_LAND, WEST_LAND = LAKE[0] + 1.07 * 3.84, LAKE[0] - 1.07 * 3.84  # where the land begins (x in tiles)
HOVER_EAST, HOVER_WEST = (47.0, 25.6), (35.0, 25.6)
HOVER_FRAMES = 1600
WATER_SURFACE = 32  # 8 x the island's water level
HOVER_GAME_SPEED = 2  # (a headless frame counts 4 ticks: the crossings and the turn on land take long)


def hover_script(unit_type):
    def edit(text):
        text = without_groups(text)
        text = re.sub(r'^event_timed_\d+\s.*$', "", text, flags=re.M)
        lane = "Test_" + unit_type
        t = lambda v: round(v * TILE)
        return before_end(text, "\n".join([
            lane + ' "activate";',
            # The player sits in the jeep of its land lane, far from the lake (a player in a unit can
            # quick-save).
            'Test_EMAJeep "activate";',
            'East_A_0 "REACHEDAREA" "%s" %d 0 4000000 4000000;' % (lane, t(EAST_LAND)),
            'Lake_A_0 "REACHEDAREA" "%s" %d %d %d %d;' % (lane, t(LAKE[0] - 1.5), t(LAKE[1] - 1.0), t(LAKE[0] + 1.5),
                                                        t(LAKE[1] + 1.0)),
            'Lake_A_1 "VARGREATER" "East" 0;',
            'West_A_0 "REACHEDAREA" "%s" 0 0 %d 4000000;' % (lane, t(WEST_LAND)),
            'West_A_1 "VARGREATER" "Lake" 0;',
            'event_timed_0 0 10 30 0 "ENTERUNIT" "Test_EMAJeep";',
            'event_timed_1 0 10 31 %.1f %.1f "AI_GOTO" "EMA" "%s";' % (HOVER_EAST + (lane,)),
            'event_triggered_0 0 "East" "INCVAR" "East";',
            'event_triggered_1 0 %.1f %.1f "East" "AI_GOTO" "EMA" "%s";' % (HOVER_WEST + (lane,)),
            'event_triggered_2 0 "Lake" "INCVAR" "Lake";',
            'event_triggered_3 0 "West" "INCVAR" "West";']))
    return edit


def run_hover(karvonel, demo, menu, work):
    keys = "%d down F5_KEY\n%d up F5_KEY\n" % (HOVER_FRAMES - 6, HOVER_FRAMES - 4)
    runs = []
    for unit_type in sorted(HOVER):
        tree = os.path.join(work, "hover_" + unit_type)
        make_tree(demo, tree, hover_script(unit_type), HOVER_GAME_SPEED)
        runs.append((unit_type, tree, start(karvonel, tree, write_input(work, "hover_" + unit_type, menu, keys),
                                            HOVER_FRAMES)))
    failed = []
    for unit_type, tree, run in runs:
        finish(run, unit_type)
        data = quicksave(tree)
        if data is None:
            failed.append("%s: no quick-save" % unit_type)
            continue
        seen = {name: value for name, value in variables(data).items() if "DAMAGE" not in name}
        where = unit_position(data, "Test_" + unit_type)
        print("%s: %s, at %s" % (unit_type, ", ".join("%s %s" % kv for kv in sorted(seen.items())), where))
        missing = [name for name in ("East", "Lake", "West") if not seen.get(name)]
        if missing:
            failed.append("%s: not seen: %s" % (unit_type, " ".join(missing)))
        if where is None:
            failed.append("%s: not in the quick-save" % unit_type)
        elif where[0] > WEST_LAND * TILE or where[1] < WATER_SURFACE + 1000:
            failed.append("%s: not on the land west of the lake at the end (%s)" % (unit_type, where))
    if failed:
        raise SystemExit("\n".join(failed))


# ---- Quick-save and quick-load with the types on the move.

SAVE_INPUT = """
60 down UP_KEY
1100 up UP_KEY
300 down F5_KEY
302 up F5_KEY
"""
# The world driven on and saved; the save of the first frame after a quick-load of the first save, at once
# and after the world has driven on.
DRIVEN = "1000 down F5_KEY\n1002 up F5_KEY\n"
AGAIN = "310 down F9_KEY\n311 down F5_KEY\n312 up F9_KEY\n313 up F5_KEY\n"
LOADED = "1010 down F9_KEY\n1011 down F5_KEY\n1012 up F9_KEY\n1013 up F5_KEY\n"


# Where the boats head while the saves are made (x, z in tiles): the lake's north-east and the sea's north.
BOATS_TO = ((41.5, 24.0), (61.0, 12.0))


def save_script(text):
    text = before_end(text, "\n".join([
        "CockpitOnly 1;", "OurUnit 1;",
        # (events 0 to 10 are the showroom's own)
        'event_timed_11 0 10 31 28.8 35.2 "AI_GOTO" "EMA" "Showroom_EMA";',
        # The boats cross the water: the task force's the lake, the G.A. group's the sea.
        'event_timed_12 0 10 31 %.1f %.1f "AI_GOTO" "EMA" "Showroom_EMA_Boats";' % BOATS_TO[0],
        'event_timed_13 0 10 31 %.1f %.1f "AI_GOTO" "GA" "Showroom_GA_Boats";' % BOATS_TO[1],
        # The task force's walker walks toward the camp too.
        'event_timed_14 0 10 31 28.8 35.2 "AI_GOTO" "EMA" "Showroom_EMA_Walker";']))
    return text


def differing(a, b):
    return sum(x != y for x, y in zip(a, b)) + abs(len(a) - len(b))


def quicksaves(karvonel, demo, menu, work, script_edit, keys, plan):
    """Runs (side by side) each (name, frames, more keys) of the plan in a tree of its own; the quick-save
    each run left, by name."""
    saves, runs = {}, []
    for name, frames, extra in plan:
        tree = os.path.join(work, "save_" + name)
        make_tree(demo, tree, script_edit)
        runs.append((name, tree, start(karvonel, tree, write_input(work, "save_" + name, menu, keys + extra), frames)))
    for name, tree, run in runs:
        finish(run, name)
        saves[name] = quicksave(tree)
        if saves[name] is None:
            raise SystemExit("%s: no quick-save was written" % name)
    return saves


def run_save(karvonel, demo, menu, work):
    saves = quicksaves(karvonel, demo, menu, work, save_script, SAVE_INPUT,
                       (("saved", 305, ""), ("driven", 1005, DRIVEN), ("again", 320, AGAIN), ("loaded", 1020, LOADED)))
    # The action units' chunks: the units themselves (the effects in the shared pools draw random numbers,
    # which a saved game does not hold).
    units = {name: b"".join(body for kind, body in chunks(data) if kind == 12) for name, data in saves.items()}
    moved = differing(units["saved"], units["driven"])
    back = differing(units["again"], units["loaded"])
    print("the units driven on differ from the quick-save in %d bytes; a frame after its quick-load, at once "
          "and after the drive, in %d" % (moved, back))
    if len(units["loaded"]) != len(units["saved"]) or back * 10 > moved:
        raise SystemExit("the quick-load did not bring the saved world back")
    # The boats were on the move on the water between the saves, and the cars on their roads (among the land
    # groups, shoved by their tanks), and the load brought them back.
    for au in ("Showroom_EMA_Boats", "Showroom_GA_Boats", "Showroom_EMA_Civil", "Showroom_GA_Civil"):
        at = {name: unit_position(saves[name], au) for name in saves}
        print("%s: saved at %s, driven to %s; a frame after the load %s, after the drive %s"
              % (au, at["saved"], at["driven"], at["again"], at["loaded"]))
        if None in at.values():
            raise SystemExit("%s is missing from a save" % au)
        far = lambda a, b: max(abs(p - q) for p, q in zip(a, b))
        if far(at["saved"], at["driven"]) < 4096:
            raise SystemExit("%s did not move between the saves" % au)
        if far(at["saved"], at["loaded"]) * 10 > far(at["saved"], at["driven"]):
            raise SystemExit("%s was not brought back by the quick-load" % au)


# ---- The two sides fight.

LINE = re.compile(r"^world state [0-9a-f]+ \(Showroom, \d+ constructs, tick (\d+)\)$", re.M)


def fight_script(text):
    """Both sides head for the camp on the road (the G.A. group over the ford, the way the demo mission's
    patrol drives), meet and fight; the script ends the mission when one side is gone. The aircraft, the
    standing units, the cars, the trains and the walkers (too slow to reach the fight) stay away: held over their base and outpost the aircraft kept the
    land groups' fight from ending, and the trains would cross the task force's way to the camp."""
    text = re.sub(r'^Showroom_(EMA|GA)_(Air|Fixed|Civil|Rail|Walker)\s+"activate";', "", text, flags=re.M)
    text = re.sub(r'^event_timed_\d+\s.*"SWITCHON".*$', "", text, flags=re.M)
    return before_end(text, "\n".join([
        'GA_Gone_A_0 "DESTROYED" "Showroom_GA";', 'EMA_Gone_A_0 "DESTROYED" "Showroom_EMA";',
        "Showroom_GA_waypoint_0 47.0 24.0;", "Showroom_GA_waypoint_1 44.8 34.9;",
        "Showroom_GA_waypoint_2 38.4 34.9;", "Showroom_GA_waypoint_3 28.8 35.2;",
        # (the showroom's own events 0 to 8 stand; its trains' 9 and 10 are gone)
        'event_timed_9 0 10 31 "AI_PATROLWAY" "GA" "Showroom_GA";',
        'event_timed_10 0 10 31 28.8 35.2 "AI_GOTO" "EMA" "Showroom_EMA";',
        # Once they have met, each side is sent through the other's place: no gun stays out of reach.
        'event_timed_11 0 11 15 38.4 34.9 "AI_GOTO" "EMA" "Showroom_EMA";',
        'event_timed_12 0 11 15 28.8 35.2 "AI_GOTO" "GA" "Showroom_GA";',
        # And back again: the long-range launchers can leave the two remnants out of each other's sight.
        'event_timed_13 0 11 30 28.8 35.2 "AI_GOTO" "EMA" "Showroom_EMA";',
        'event_timed_14 0 11 30 38.4 34.9 "AI_GOTO" "GA" "Showroom_GA";',
        'event_triggered_0 1 "GA_Gone" "CLANSUCCESS" "EMA";',
        'event_triggered_1 1 "EMA_Gone" "CLANFAILURE" "EMA";']))


def run_fight(karvonel, demo, menu, work):
    runs = []
    for name, frames in (("first", FIGHT_FRAMES), ("second", FIGHT_FRAMES + 400)):
        tree = os.path.join(work, "fight_" + name)
        make_tree(demo, tree, fight_script)
        runs.append((name, start(karvonel, tree, write_input(work, "fight_" + name, menu, ""), frames)))
    lines = []
    for name, run in runs:
        m = LINE.search(finish(run, name))
        if not m:
            raise SystemExit("%s: the level did not end" % name)
        lines.append(m.group(0))
    print(lines[0])
    if lines[0] != lines[1]:
        raise SystemExit("the two fights differ:\n%s\n%s" % tuple(lines))


def main():
    karvonel, demo, menu_path = sys.argv[1:4]
    parts = sys.argv[4:] or ["types", "save", "fight", "ai", "walker", "hover"]
    with open(menu_path) as f:
        menu = f.read()
    with tempfile.TemporaryDirectory() as work:
        for part in parts:
            {"types": run_types, "save": run_save, "fight": run_fight, "ai": run_ai, "walker": run_walker, "hover": run_hover}[part](karvonel, demo, menu,
                                                                                        work)


if __name__ == "__main__":
    main()
