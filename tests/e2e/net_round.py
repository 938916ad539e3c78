#!/usr/bin/env python3
"""A networked game played in rounds: three processes of the game over UDP on 127.0.0.1, headless, each in
its own copy of the demo tree, on a port the test picks (the screens and steps of net_game.py).

The host ("Hal") hosts "Multi01" with a buy time of 20 s; "Ann" and "Bob" join. The joiners pass the
welcome screen; Bob lets the host choose his side (the E.M.A.), Hal takes the E.M.A., and Ann, who may not
ask for a side while the sides are two apart, lets the host choose too (the G.A.): with both sides present
the host starts the round (the buy phase, everyone's funds raised to 500). Each buys the
first vehicle of his side's list (Hal and Bob the E.M.A. "Ranger", Ann the G.A. "Sting"): the host charges
the joiners' purchases and every machine makes the three vehicles. When the buy time is over, every machine
is in the fight phase. The host's copy of the map's script destroys Ann's vehicle whenever it stands (a
repeat event, DESTROYAU), so the G.A. are wiped out: the host sees the E.M.A. win the round, and after the
win message every machine is in the next buy phase at new start positions with its funds raised again.
Checked from each process's "MPLog.txt".

A hostile peer joins before the round (the E.M.A. two, the G.A. none): a side asked for past the balance
rule, a purchase it cannot pay, a vehicle name no side sells, and sides, vehicles and a round status sent as
if it were the host change nothing on the others. Then the host quits: Ann, who joined first, takes over, and the round goes on under her
(she repeats the fight's status, and the vehicles stay).

usage: net_round.py KARVONEL NETPEER DEMO_DIR
"""
import os
import re
import struct
import sys
import tempfile
import time

from net_game import LBUTTON, Game, Peer, Script, free_port, hexof, menu_to_multiplayer, word

# The overlay menus at 640 x 480, as the script's pointer counts (y down from the top edge).
WELCOME_OK = (85, 337)
SIDE_EMA, SIDE_AUTO = (200, 247), (320, 337)
FIRST_VEHICLE = (77, 157)

SETTINGS = ('Playername          %s\nGamename            Rounds\nmaxplayers          8\nbuytime             20.0\n'
            'roundtime           5.0\nwinmsgtime          3.0\nforcebalance        0\n')


def in_level(s):
    """The level centres the pointer when it starts."""
    s.x, s.y = 320, 240


def host_script():
    s = Script()
    menu_to_multiplayer(s)
    s.click(320, 243)  # "Host a game"
    s.click(568, 435)  # "Start" on the only map, "Multi01"
    in_level(s)
    s.wait('go_side')
    s.click(*SIDE_EMA)
    s.wait('go_buy')
    in_level(s)  # the buy phase centres the pointer
    s.click(*FIRST_VEHICLE)
    s.wait('go_quit')
    s.quit_level()
    s.wait('never')
    return s


def join_script(side):
    s = Script()
    menu_to_multiplayer(s)
    s.click(320, 275)  # "Join a game"
    s.click(96, 49, 10)  # the host address
    s.type('127.0.0.1')
    s.key(28)
    s.click(292, 171, 80)  # "Search"
    s.click(568, 411)  # "Join" the game found
    in_level(s)
    s.wait('go_welcome')
    s.click(*WELCOME_OK)
    s.wait('go_side')
    s.click(*side)
    s.wait('go_buy')
    in_level(s)
    s.click(*FIRST_VEHICLE)
    s.wait('never')
    return s


def want_change_unit(name):
    return struct.pack('<I32s', 14, name.encode())


def unit_change(player, name):
    return struct.pack('<II32s', 15, player, name.encode())


def hostile(peer, games, port):
    """Xena joins while the E.M.A. have two players and the G.A. none, and asks for what the rules do not
    give; nothing of it reaches the others."""
    hal, ann, bob = games
    peer.send('join 127.0.0.1 %d' % port)
    xid = int(peer.expect(r'joined (\d+) \d+').group(1))
    hal_id = int(peer.expect(r'create (\d+) 2 Hal').group(1))
    ann_id = int(peer.expect(r'create (\d+) 0 Ann').group(1))
    for g in games:
        g.expect('out', r'^message: GAMEHOST: Xena has entered the game$')
    # A side past the balance rule (two against none): refused, whichever side it asks for.
    peer.send('raw %d reliable %s' % (hal_id, hexof(word(10, 1))))
    hal.expect('log', r'WANTASSIGN Xena\(1\)')
    # A vehicle it cannot pay (no round has raised its funds yet), and one no side sells.
    peer.send('raw %d reliable %s' % (hal_id, hexof(want_change_unit('EMATank'))))
    hal.expect('log', r'WANTCHANGE Xena\(EMATank\)')
    peer.send('raw %d reliable %s' % (hal_id, hexof(want_change_unit('Zeppelin'))))
    hal.expect('log', r'CheckFunds: unknown unit Zeppelin for Xena')
    # A side, a vehicle and a round status as if it were the host.
    peer.send('raw 0 reliable %s' % hexof(struct.pack('<IIi', 13, ann_id, 0)))
    peer.send('raw 0 reliable %s' % hexof(unit_change(ann_id, 'EMAHeli')))
    peer.send('raw 0 reliable %s' % hexof(word(9, 0x10)))
    for g in games:
        for kind in ('ClanAssignment', 'UnitChange', 'GameStatus'):
            g.expect('log', re.escape(' HandleApplMessage: ') + '%s from %d dropped: not the host' % (kind, xid))
    peer.stop()
    for g in games:
        g.expect('out', r'^message: SYSTEM: Xena left the game$')
        log = g.log()
        for wrong in ('UNITCHANGE Xena', 'CLANASSIGN Xena', 'UNITCHANGE Ann(EMAHeli)', 'GAMESTATUS 16',
                      'CLANASSIGN Ann(0)'):
            if wrong in log:
                raise SystemExit('%s took "%s" from the hostile peer' % (g.name, wrong))


def destroy_ann(tree):
    """The host's copy of the map's script destroys the vehicle of "multi2", the action unit the host gives
    the second player to enter (Ann), whenever it stands: the round's scripted wipe-out of the G.A."""
    path = os.path.join(tree, 'Scripts', 'Multi01.txt')
    with open(path, encoding='latin-1') as f:
        text = f.read()
    rules = ('Ann_Stands_A_0      "INTACT" "multi2";\n'
             'event_repeat_0      "Ann_Stands" "DESTROYAU" "multi2";\n')
    text, n = re.subn(r'^end\s*$', rules + 'end', text, count=1, flags=re.M)
    if n != 1:
        raise SystemExit('no "end" in ' + path)
    with open(path, 'w', encoding='latin-1') as f:
        f.write(text)


def main(karvonel, netpeer, demo):
    port = free_port()
    games = []
    peer = None
    with tempfile.TemporaryDirectory() as work:
        try:
            def start(name, script, edit=None):
                return Game(karvonel, demo, work, name, port, script, settings=SETTINGS % name, edit=edit)

            hal = start('Hal', host_script(), destroy_ann)
            games.append(hal)
            hal.expect('log', r'HOSTSESSION 0\.0\.0\.0:%d for 8 players' % port)
            ann = start('Ann', join_script(SIDE_AUTO))
            games.append(ann)
            ann.expect('out', r'^message: GAMEHOST: Hal has entered the game$')
            bob = start('Bob', join_script(SIDE_AUTO))
            games.append(bob)
            for g, who in ((bob, 'Hal'), (bob, 'Ann'), (hal, 'Bob'), (ann, 'Bob')):
                g.expect('out', r'^message: GAMEHOST: %s has entered the game$' % who)

            # The welcome screen, then the sides: Bob lets the host choose (the E.M.A., as the sides are
            # even), Hal takes the E.M.A.; with two against none nobody may ask for a side, so Ann too
            # lets the host choose (the G.A., the side with fewer players).
            for g in (ann, bob):
                g.go('go_welcome')
            time.sleep(1.0)
            bob.go('go_side')
            hal.expect('log', r'AUTOASSIGN Bob')
            for g in (ann, bob):
                g.expect('log', r'CLANASSIGN Bob\(0\)')
            hal.go('go_side')
            for g in (ann, bob):
                g.expect('log', r'CLANASSIGN Hal\(0\)')
            peer = Peer(netpeer, 'Xena')
            hostile(peer, (hal, ann, bob), port)
            peer = None
            ann.go('go_side')
            hal.expect('log', r'AUTOASSIGN Ann')
            for g in (ann, bob):
                g.expect('log', r'CLANASSIGN Ann\(1\)')
            # Both sides are there: the round begins with the buy phase and the first raise.
            hal.expect('log', r'START ROUND')
            for g in (ann, bob):
                g.expect('log', r'START POSITIONS')
                g.expect('log', r'GAMESTATUS 2')
                g.expect('log', r'FUNDRAISE 500')

            # Each buys his side's first vehicle.
            for g in (hal, ann, bob):
                g.go('go_buy')
            hal.expect('log', r'WANTCHANGE Ann\(GAJeep\)')
            hal.expect('log', r'WANTCHANGE Bob\(EMAJeep\)')
            for g in (hal, ann, bob):
                for who, unit in (('Hal', 'EMAJeep'), ('Ann', 'GAJeep'), ('Bob', 'EMAJeep')):
                    g.expect('log', r'INIT UNIT: %s\(%s\)' % (who, unit))

            # The buy time runs out: the fight. The host's script has destroyed the G.A.'s only vehicle
            # (Ann's), so the E.M.A. win the round at once; after the win message the host begins the next
            # buy phase at new start positions and raises everyone's funds again.
            for g in (ann, bob):
                g.expect('log', r'GAMESTATUS 4', wait=120)
            hal.expect('log', r'ROUND OVER EMA', wait=120)
            for g in (ann, bob):
                g.expect('log', r'(?s)START POSITIONS.*START POSITIONS', wait=120)
                g.expect('log', r'(?s)FUNDRAISE 500.*FUNDRAISE 500')
                g.expect('log', r'(?s)GAMESTATUS 4.*GAMESTATUS 2')

            # The host quits; Ann takes over and the round goes on under her.
            hal.go('go_quit')
            ann.expect('out', r'^message: SYSTEM: Hal left the game$')
            ann.expect('out', r'^message: SYSTEM: Ann is new host$')
            bob.expect('out', r'^message: SYSTEM: Hal left the game$')
            for g in (ann, bob):
                g.alive()
            print('rounds: all checks passed')
        except SystemExit:
            # What each process printed (a sanitizer's report among it) says more than the check that failed.
            for g in games:
                print('--- %s output:\n%s' % (g.name, g.output()[-6000:]), flush=True)
            raise
        finally:
            if peer:
                peer.stop()
            for g in games:
                g.stop()


if __name__ == '__main__':
    main(*sys.argv[1:4])
