// The unit record filled from the rules, target cycling and locking, hits on a unit, giving way, and
// the clearing of references to a unit that is gone.
#include <cstring>
#include <string>
#include <vector>

#include "ai/AIFixtures.h"
#include "core/Config.h"
#include "objects/SharedPools.h"
#include "objects/UnitRecord.h"
#include "objects/UnitTick.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "world/QZEvent.h"

namespace {

using aitest::AIScene;

// A unit type whose block is headed by the unit record; it reports weapon group 0 when armed.
struct TestBlock {
    // The record leads the block, so GETUNIT hands out the block's first bytes; the state record
    // follows it and is what GETSTATE returns.
    UnitShare share;
    StateRecord state;
    // armed, ammo and throttle are how the tests steer the unit: UPDATEAIUNIT copies armed and
    // ammo into weapon group 0 of the AI record, and GETTHROTTLE reports throttle.
    int32_t armed;
    int32_t ammo;
    int32_t throttle;
};
// Valid only for constructs whose itfcData holds a TestBlock: those built by Make, or the
// hand-wired construct of the stealth test.
TestBlock* TB(construct* c) { return static_cast<TestBlock*>(c->itfcData); }

// Answers five methods from the block and returns 0 for every other, so the code under test sees a
// unit that handles nothing else.
uintptr_t Test_itfc(construct* con, ItfcMethod method, uintptr_t arg) {
    if (method == ItfcMethod::GETNAME) return reinterpret_cast<uintptr_t>("TestUnit");
    if (method == ItfcMethod::GETUNIT) return reinterpret_cast<uintptr_t>(&TB(con)->share);
    if (method == ItfcMethod::GETSTATE) return reinterpret_cast<uintptr_t>(&TB(con)->state);
    // The comma expression writes the throttle into the caller's int32 and then returns 1 to
    // report that the query was answered.
    if (method == ItfcMethod::GETTHROTTLE) return *reinterpret_cast<int32_t*>(arg) = TB(con)->throttle, 1;
    if (method == ItfcMethod::UPDATEAIUNIT) {
        auto* r = reinterpret_cast<AIUnitRecord*>(arg);
        // Group 0 counts as present while armed is nonzero, and its ammunition word carries ammo;
        // the lock-on test raises these from 0 to let the lock countdown run.
        r->weaponPresent[0] = TB(con)->armed;
        r->weapon[0][kAIWeaponAmmoWord] = static_cast<uint32_t>(TB(con)->ammo);
        return 1;
    }
    return 0;
}

// A stand-in effect with a block large enough for any of the hit effects; counts ATTACH calls.
int g_attached = 0;
// Only counts ATTACH; the hit tests judge effects by counting active constructs in the shared
// pools instead.
uintptr_t Effect_itfc(construct*, ItfcMethod method, uintptr_t) {
    if (method == ItfcMethod::ATTACH) ++g_attached;
    return 0;
}

// Shakes of the main view through the sound layer's hook.
std::vector<float> g_shakes;
// Puts the camera at the origin and reports that there is one, so shakes are issued from a known
// viewpoint.
bool CameraAt(int32_t p[3]) { return p[0] = p[1] = p[2] = 0, true; }
// Keeps only the strength of each shake, which the player-hit case compares against 4 × 0.2.
void Shake(int, int, float strength) { g_shakes.push_back(strength); }

// A unit with its stealth flag set makes no engine noise for the AI, unless it is an aircraft: the AI is
// told no stealth for aircraft, and hears their engines.
TEST(UnitAIInfo, StealthSilencesTheEngineExceptOfAircraft) {
    TestBlock block{};
    // A nonzero stateFlag is what this unit reports as its stealth flag.
    block.share.stateFlag = 1;
    block.share.noiseRange = 30000;
    Unit unit{};
    construct con{};
    con.itfc = Test_itfc;
    con.itfcData = &block;
    con.unit = &unit;
    const struct {
        uint32_t klass;
        int32_t stealth, noise;
    } cases[] = {{kKlassVehicle, 1, 0}, {kKlassAirplane, 0, 30000}};
    for (const auto& c : cases) {
        unit.klass = c.klass;
        UnitAIInfo info{};
        // Besides filling info, the call must return the record it reached through GETUNIT, here
        // the block's share.
        ASSERT_EQ(GetUnitAIInfo(&con, &info, nullptr, nullptr), &block.share);
        EXPECT_EQ(info.stealth, c.stealth) << c.klass;
        EXPECT_EQ(info.noiseRange, c.noise) << c.klass;
    }
}

class UnitRecordTest : public AIScene {
protected:
    // Each test gets a fresh visible pool, four buzy pools and its own view hooks; the counters
    // are cleared and the skill level saved because the placement test changes it.
    UnitRecordTest() {
        VisiblePool = CreateConstructPool(2048, "visible");
        const char* names[4] = {"buzy0", "buzy1", "buzy2", "buzy3"};
        for (int i = 0; i < 4; ++i) BuzyPools[i] = CreateConstructPool(256, names[i]);
        SetSoundViewHooks(CameraAt, Shake);
        g_shakes.clear();
        g_attached = 0;
        savedSkill_ = skill_level;
    }
    // Events are cleared before any construct they could name is freed; each made construct loses
    // its threat lists and action AUs before the construct itself, then effect pools, the global
    // pools, entries and hooks are released and the skill restored.
    ~UnitRecordTest() override {
        ClearQZEvents();
        for (construct* c : made_) {
            FreeUnitThreatLists(&TB(c)->share);
            qzFree(TB(c)->share.actionAUs);
            FreeConstruct(c);
        }
        // Only slots filled by EffectPool are non-null; each is set back to null so a later
        // SharedPool lookup finds nothing stale.
        for (ConstructPool*& p : SharedPools) {
            if (!p) continue;
            for (int i = 0; i < p->count; ++i) FreeConstruct(p->constructs[i]);
            DeleteConstructPool(p);
            p = nullptr;
        }
        DeleteConstructPool(VisiblePool);
        VisiblePool = nullptr;
        for (ConstructPool*& p : BuzyPools) DeleteConstructPool(p), p = nullptr;
        for (::Unit* u : entries_) FreeUnit(u);
        SetSoundViewHooks(nullptr, nullptr);
        skill_level = savedSkill_;
    }
    ::Unit* Entry(const char* name, uint32_t klass = kKlassVehicle) {
        ::Unit* u = CreateUnit();
        u->name = static_cast<char*>(qzAlloc(int(std::strlen(name)) + 1, "unit name"));
        std::strcpy(u->name, name);
        u->rulePrefix = static_cast<char*>(qzAlloc(int(std::strlen(name)) + 1, "unit name"));
        std::strcpy(u->rulePrefix, name);
        u->klass = klass;
        entries_.push_back(u);
        return u;
    }
    construct* Make(Clan* clan, int32_t x = 0, int32_t z = 0, ::Unit* entry = nullptr) {
        construct* c = CreateConstruct(1, 0);
        c->itfc = Test_itfc;
        auto* b = static_cast<TestBlock*>(AllocItfcData(c, sizeof(TestBlock)));
        // Every unit starts with the state {0, 100, 0}; tests overwrite shield or structure as
        // each case needs.
        b->state = {0, 100, 0};
        c->clan = clan;
        c->unit = entry ? entry : Entry("Scout");
        c->pos[0] = x;
        c->pos[2] = z;
        // 32768 on the diagonal gives an unturned orientation in this fixed-point scale; the
        // giving-way test flips signs here to turn a unit around.
        c->orient[0] = c->orient[4] = c->orient[8] = 32768;
        // Lists for 150 threats, the same capacity the placement test sees InitUnitShare choose;
        // the countdown starts at kLockCountdown, so a lock needs a full countdown of armed ticks.
        AllocUnitThreatLists(&b->share, 150);
        b->share.lockCountdown = kLockCountdown;
        made_.push_back(c);
        return c;
    }
    // Appends an entry naming other to unit's threat list by hand, so the target tests need no
    // sighting pass.
    static void Threat(construct* unit, construct* other) {
        ThreatEntry e{};
        e.con = other;
        TB(unit)->share.threats[TB(unit)->share.threatCount++] = e;
    }
    // A shared pool of n stand-in effects.
    static void EffectPool(SharedPoolId id, const char* name, int n) {
        ConstructPool* p = CreateConstructPool(n, name);
        for (int i = 0; i < n; ++i) {
            construct* c = CreateConstruct(0, 0);
            c->itfc = Effect_itfc;
            AllocItfcData(c, 128);
            AppendToConstructPool(p, c);
        }
        SharedPools[static_cast<int>(id)] = p;
    }
    // Counts the pool's constructs with kConActive set; an absent pool counts 0.
    static int Active(SharedPoolId id) {
        int n = 0;
        ConstructPool* p = SharedPool(id);
        for (int i = 0; p && i < p->count; ++i) n += (p->constructs[i]->flags & kConActive) ? 1 : 0;
        return n;
    }

    std::vector<construct*> made_;
    std::vector<::Unit*> entries_;
    int savedSkill_ = 0;
};

TEST_F(UnitRecordTest, RecordIsFilledFromTheRulesAtPlacement) {
    // AimDivergence gives one value per skill level; the Scout_ rules are found through the
    // entry's rule prefix "Scout".
    Rules("EngineNoise_range 30000;\nAimDivergence 1 2 4;\nScout_SightRange RADAR 50000;\n"
          "Scout_RearTip 1 2 3;\nScout_ViewTip 0 4 -2;\nScout_WeaponSuits ALL GROUND;\nScout_strength 7;\n");
    // The clan area is given as minimum x, maximum x, minimum z, maximum z; the record keeps it
    // reordered, as the checks further down show.
    ema()->area[0] = -100, ema()->area[1] = 100, ema()->area[2] = -200, ema()->area[3] = 200;
    SetClanHostility(ema(), ga(), kHostile);
    construct* c = Make(ema(), 5, 6);
    UnitShare& r = TB(c)->share;
    // Make already allocated threat lists; freeing them lets InitUnitShare allocate its own.
    FreeUnitThreatLists(&r);
    struct {
        int skill;
        float degrees;
    } skills[] = {{0, 1}, {2, 4}, {9, 4}, {-3, 1}};  // out-of-range skills take the nearest value
    // Skill 0 picks the first value, 1, and skill 2 the third, 4; skill 9 is taken as 2 (4
    // degrees) and -3 as 0 (1 degree); each is scaled by kDegreesTo1616.
    for (const auto& s : skills) {
        skill_level = s.skill;
        // The scale 2.0 multiplies the tip rules: RearTip 1 2 3 gives x 2 and z 6, ViewTip 0 4 -2
        // gives y 8 and z -4.
        InitUnitShare(c, &r, 2.0f);
        EXPECT_FLOAT_EQ(r.aimDivergence, s.degrees * kDegreesTo1616) << s.skill;
        // Frees what each init allocated before the next one, so no lists pile up across skill
        // levels.
        FreeUnitShareData(c, &r);
    }
    InitUnitShare(c, &r, 2.0f);
    EXPECT_EQ(r.rearTip[0], 2);
    EXPECT_EQ(r.rearTip[2], 6);
    EXPECT_EQ(r.viewTip[1], 8);
    EXPECT_EQ(r.viewTip[2], -4);
    EXPECT_EQ(r.sightType, kSightRadar);
    EXPECT_EQ(r.sightRange, 50000);
    EXPECT_EQ(r.noiseRange, 30000);
    EXPECT_EQ(r.strength, 7);
    // WeaponSuits ALL GROUND stores ALL as 0 in slot 0 and GROUND as 1 in slot 1.
    EXPECT_EQ(r.weaponSuits[0], 0);
    EXPECT_EQ(r.weaponSuits[1], 1);
    EXPECT_EQ(r.threatCapacity, 150);
    ASSERT_NE(r.threats, nullptr);
    EXPECT_EQ(r.lockCountdown, 150);
    // Both the last and the inside position start at the construct's place, x 5 and z 6.
    EXPECT_EQ(r.lastPos[0], 5);
    EXPECT_EQ(r.insidePos[2], 6);
    EXPECT_EQ(r.area[0], -100);  // minimum x, minimum z, maximum x, maximum z
    EXPECT_EQ(r.area[1], -200);
    EXPECT_EQ(r.area[2], 100);
    EXPECT_EQ(r.area[3], 200);
    FreeUnitShareData(c, &r);
    // FreeUnitShareData leaves the list pointer null.
    EXPECT_EQ(r.threats, nullptr);
    // The player's clan never diverges; a unit without sight keeps no threat list.
    SetPlayerClan(ema());
    // "Blind" has no SightRange rule, so it gets no threat list and AddThreat refuses with 0.
    construct* blind = Make(ema(), 0, 0, Entry("Blind"));
    FreeUnitThreatLists(&TB(blind)->share);
    InitUnitShare(blind, &TB(blind)->share, 1.0f);
    // Being in the player's clan gives a divergence of 0.
    EXPECT_EQ(TB(blind)->share.aimDivergence, 0.0f);
    EXPECT_EQ(TB(blind)->share.threats, nullptr);
    ThreatEntry e{};
    EXPECT_EQ(AddThreat(blind, &e), 0);
}

TEST_F(UnitRecordTest, FaultsOfTheRulesAreFatal) {
    // Each entry carries one faulty rule; the expected text is the fatal message, or empty where
    // initialisation completes.
    Rules("EngineNoise_range 30000;\nAimDivergence 1;\n"
          "Eye_SightRange EYESIGHT 5;\nOdd_SightRange SONAR 5;\nSuit_WeaponSuits ALL AIR;\n"
          "Beam_SightRange BEAMSIGHT;\nAU_ActionAU_0 NoSuchGroup;\n");
    const struct {
        const char* entry;
        std::string error;
    } cases[] = {
        {"Eye", "Error(InitUnitShare, Eye): no individual eyesight range supported"},
        {"Odd", "Error(InitUnitShare, Odd): uk sight type"},
        {"Suit", "Error(InitUnitShare): strange 'WeaponSuits'"},
        {"AU", "Error(InitUnitShare): Unknown name of action AU"},
        {"Beam", ""},
    };
    for (const auto& c : cases) {
        construct* u = Make(ga(), 0, 0, Entry(c.entry));
        FreeUnitThreatLists(&TB(u)->share);
        // Each unit's init must stop with its listed fatal text; Beam, with an empty text, must
        // finish.
        EXPECT_EQ(FatalText([&] { InitUnitShare(u, &TB(u)->share, 1.0f); }), c.error) << c.entry;
    }
    // Beam is the last case, so the last construct made is its unit.
    UnitShare& beam = TB(made_.back())->share;
    EXPECT_EQ(beam.sightType, kSightBeam);
    EXPECT_EQ(beam.sightRange, 0);
    EXPECT_NE(beam.threats, nullptr);  // beam sight keeps threat lists though its range is 0
}

TEST_F(UnitRecordTest, TargetsCycleOverHostileThreatsAndLockWhileAmmunitionLasts) {
    SetClanHostility(ema(), ga(), kHostile);
    // me and friendUnit share a clan while h1 and h2 are of the hostile clan, so cycling must skip
    // the friend.
    construct* me = Make(ema());
    construct* friendUnit = Make(ema());
    construct* h1 = Make(ga());
    construct* h2 = Make(ga());
    Threat(me, friendUnit);
    Threat(me, h1);
    Threat(me, h2);
    UnitShare& r = TB(me)->share;
    // The first cycle picks h1 and raises its targetedBy; the second moves to h2 and takes h1's
    // count back down.
    CycleTarget(me, &r, 0);
    EXPECT_EQ(r.lockTarget, h1);
    EXPECT_EQ(TB(h1)->share.targetedBy, 1);
    CycleTarget(me, &r, 0);
    EXPECT_EQ(r.lockTarget, h2);
    EXPECT_EQ(TB(h1)->share.targetedBy, 0);
    CycleTarget(me, &r, 0);  // wraps past the friend
    EXPECT_EQ(r.lockTarget, h1);
    // A nonzero last argument also sets lockToggleDelay, which the test only bounds to 50..250.
    CycleTarget(me, &r, 1);
    EXPECT_EQ(r.lockTarget, h2);
    EXPECT_GE(r.lockToggleDelay, 50);
    EXPECT_LE(r.lockToggleDelay, 250);

    // Lock-on runs only while a group that can lock has ammunition.
    ControlInput none{};
    // Group 0 is marked able to lock; while no ammunition is reported, 200 ticks leave the
    // countdown full at 150 and nothing locked.
    r.lockCapability[0] = 1;
    for (int i = 0; i < 200; ++i) TickUnitShare(me, &r, 0, none, none);
    EXPECT_EQ(r.locked, 0);
    EXPECT_EQ(r.lockCountdown, 150);
    // With ammunition the countdown runs: 150 ticks bring it down without locking, and the 151st
    // sets locked.
    TB(me)->ammo = 3;
    TB(me)->armed = 1;
    for (int i = 0; i < 150; ++i) TickUnitShare(me, &r, 0, none, none);
    EXPECT_EQ(r.locked, 0);
    TickUnitShare(me, &r, 0, none, none);
    EXPECT_EQ(r.locked, 1);

    // The key's rising edge cycles (once, not while held); a lock target gone from the list is dropped.
    ControlInput pressed{};
    SetInputKey(&pressed, kInputNextTarget, true);
    // Previous input none and current pressed make a rising edge: the target cycles from h2 to h1
    // and the lock starts over.
    TickUnitShare(me, &r, 0, none, pressed);
    EXPECT_EQ(r.lockTarget, h1);
    EXPECT_EQ(r.locked, 0);
    // Held since the previous tick, the key gives no new edge, so the target stays.
    TickUnitShare(me, &r, 0, pressed, pressed);
    EXPECT_EQ(r.lockTarget, h1);
    r.threatCount = 2;  // h2 stays out, h1 leaves: the entries are friend, h1 -> keep only friend and h2
    r.threats[1].con = h2;
    // h1, the lock target, is no longer in the list; it is dropped with its targetedBy returned,
    // and the remaining hostile entry, h2, is taken.
    TickUnitShare(me, &r, 0, none, none);
    EXPECT_EQ(r.lockTarget, h2);
    EXPECT_EQ(TB(h1)->share.targetedBy, 0);
    EXPECT_EQ(TB(h2)->share.targetedBy, 1);
}

TEST_F(UnitRecordTest, TableOfHits) {
    // Hostility is set both ways between the two fighting clans; the allied pair backs the
    // allied-attacker case, whose hit is not recorded.
    SetClanHostility(ema(), ga(), kHostile);
    SetClanHostility(ga(), ema(), kHostile);
    SetClanHostility(ga(), arab(), kAllied);
    SetClanHostility(arab(), ga(), kAllied);
    // Twelve shield-hit effects, so the breaking case's 12 active effects fill the pool.
    EffectPool(SharedPoolId::ShieldHit, "ShieldHit", 12);
    EffectPool(SharedPoolId::Fragment, "Fragment", 40);
    // Each case: shield before, the damage record, the attacker's clan index or -1 for an empty
    // hit slot, whether the victim is the player, then the expected shield, structure damage,
    // active effects, messages, recording and shake.
    const struct {
        const char* name;
        int32_t shield;
        DamageRecord damage;
        int attackerClan;  // -1: no slot
        bool playerVictim;
        int32_t shieldAfter, structureDamage, effects;
        std::vector<int> victimMsgs, attackerMsgs;
        bool recorded;
        bool shake;
    } cases[] = {
        {"shield holds", 50, {0, 10, 0}, 0, false, 40, 0, 10, {kMsgAttacked}, {kMsgAttacked}, true, false},
        {"shield breaks", 10, {0, 40, 5}, 0, false, 0, 35, 12, {kMsgAttacked}, {kMsgAttacked}, true, false},
        {"no shield", 0, {0, 7, 3}, 0, false, 0, 10, 0, {kMsgAttacked}, {kMsgAttacked}, true, false},
        {"allied attacker", 20, {0, 5, 0}, 2, false, 15, 0, 5, {kMsgAttacked}, {kMsgAttacked}, false, false},
        {"player struck", 0, {0, 4, 2}, 0, true, 0, 6, 0, {kMsgAttacked}, {kMsgAttacked}, true, true},
        {"without slot", 20, {0, 5, 0}, -1, false, 15, 0, 5, {}, {}, false, false},
    };
    // Worked cases: shield 50 under 10 falls to 40 with no structure damage; shield 10 under 40
    // and 5 falls to 0 and passes 30 + 5 = 35 to the structure; no shield passes 7 + 3 = 10;
    // active shield effects match the second damage word up to the pool's 12.
    for (const auto& c : cases) {
        // Each case starts with empty queues, no shakes and every shield effect inactive with
        // cleared flags, so Active counts only this case's effects.
        DrainQueues();
        g_shakes.clear();
        for (int i = 0; i < SharedPool(SharedPoolId::ShieldHit)->count; ++i)
            DeactivateConstruct(SharedPool(SharedPoolId::ShieldHit)->constructs[i]);
        ClearQZEvents();
        for (int i = 0; i < SharedPool(SharedPoolId::ShieldHit)->count; ++i)
            SharedPool(SharedPoolId::ShieldHit)->constructs[i]->flags = 0;
        construct* victim = Make(ga());
        // Only the player case makes the victim PlayerUnit, and only there is a shake expected.
        PlayerUnit = c.playerVictim ? victim : nullptr;
        TB(victim)->state.shield = c.shield;
        construct* attacker = c.attackerClan >= 0 ? Make(ClanTable[c.attackerClan]) : nullptr;
        construct* shell = CreateConstruct(0, 0);
        shell->owner = attacker;
        int slot = -1;
        if (attacker) {
            // The slot names the shell and, beside it, the attacker as recorded at the collision.
            victim->hits[0] = shell;
            victim->hitOwners[0] = attacker;  // as the collision records it
            slot = 0;
        }
        // The shell, back in its shared pool, is fired by another unit before the victim reads its slot:
        // the hit stays the attacker's.
        shell->owner = c.attackerClan >= 0 ? Make(ClanTable[(c.attackerClan + 1) % 3]) : nullptr;
        const int32_t s = ApplyHitToUnit(victim, slot, &TB(victim)->state, &c.damage);
        EXPECT_EQ(TB(victim)->state.shield, c.shieldAfter) << c.name;
        EXPECT_EQ(s, c.structureDamage) << c.name;
        EXPECT_EQ(Active(SharedPoolId::ShieldHit), c.effects) << c.name;
        // Every case, even one without a slot, sets hitFlag and the button word.
        EXPECT_EQ(TB(victim)->share.hitFlag, 1) << c.name;
        EXPECT_EQ(TB(victim)->share.buttonWord, 1) << c.name << ": its task button's icon flashes";
        // The victim's messages are read from queue 1 and the attacker's from its clan index's
        // queue; the slotless case queues nothing for the victim.
        EXPECT_EQ(Queued(1), c.victimMsgs) << c.name;
        if (attacker) {
            EXPECT_EQ(Queued(c.attackerClan), c.attackerMsgs) << c.name;
        }
        // The hit is recorded in the hitter's record (it names the unit it hit), never the other way.
        const bool recorded = attacker && TB(attacker)->share.recentHit == victim &&
                              TB(attacker)->share.recentHitCountdown == kMutualTargetTicks;
        EXPECT_EQ(recorded, c.recorded) << c.name;
        EXPECT_EQ(TB(victim)->share.recentHit, nullptr) << c.name;
        EXPECT_EQ(!g_shakes.empty(), c.shake) << c.name;
        if (c.shake) {
            // 0.8 is 4 × 0.2, with 4 the player case's second damage word.
            EXPECT_FLOAT_EQ(g_shakes[0], 4 * 0.2f) << c.name;
        }
        // Empties the slot before the shell is freed, so no later step reads it.
        victim->hits[0] = nullptr;
        FreeConstruct(shell);
        PlayerUnit = nullptr;
    }
}

TEST_F(UnitRecordTest, StructureToZeroThrowsDebrisAndCreditsTheKill) {
    SetClanHostility(ema(), ga(), kHostile);
    EffectPool(SharedPoolId::Fragment, "Fragment", 40);
    for (bool armed : {true, false}) {
        DrainQueues();
        construct* victim = Make(ga());
        TB(victim)->armed = armed;
        TB(victim)->state.structure = 20;
        construct* killer = Make(ema());
        construct* shell = CreateConstruct(0, 0);
        shell->owner = killer;
        victim->hits[1] = shell;
        // Slot 1 names the killer, so the kill is credited through it.
        victim->hitOwners[1] = killer;  // as the collision records it
        const int32_t push[3] = {0, 0, 0};
        // 12 points of structure damage: 20 drops to 8 and 12 >> 2 = 3 fragments are thrown; the
        // unit still stands, so no message is queued yet.
        SpawnDebris(victim, 1, &TB(victim)->state, push, 12, 1);
        EXPECT_EQ(TB(victim)->state.structure, 8);
        EXPECT_EQ(Active(SharedPoolId::Fragment), 3);  // 12 >> 2
        EXPECT_TRUE(Queued(0).empty());
        // A second 12 takes the structure to -4: the killer is credited only when the victim was
        // armed, and queue 0 gets kMsgStructureDamage either way.
        SpawnDebris(victim, 1, &TB(victim)->state, push, 12, 1);
        EXPECT_EQ(TB(victim)->state.structure, -4);
        EXPECT_EQ(TB(killer)->share.killCount, armed ? 1 : 0);
        EXPECT_EQ(Queued(0), std::vector<int>{kMsgStructureDamage});
        // A further hit on the wreck credits nothing more.
        SpawnDebris(victim, 1, &TB(victim)->state, push, 4, 1);
        EXPECT_EQ(TB(killer)->share.killCount, armed ? 1 : 0);
        victim->hits[1] = victim->hitOwners[1] = nullptr;
        FreeConstruct(shell);
        // Fragments are deactivated and their flags zeroed, so the next pass's count of 3 starts
        // from none.
        for (int i = 0; i < SharedPool(SharedPoolId::Fragment)->count; ++i) {
            DeactivateConstruct(SharedPool(SharedPoolId::Fragment)->constructs[i]);
            SharedPool(SharedPoolId::Fragment)->constructs[i]->flags = 0;
        }
        ClearQZEvents();
    }
}

TEST_F(UnitRecordTest, GivingWayInTheThreeSituations) {
    // Forward is +z. a at the origin; b 100000 ahead of it.
    const struct {
        const char* name;
        int32_t throttleA, throttleB;
        int32_t bForward;  // b's forward axis z (b faces a when -1)
        int countdown;
        int sideStepA, waitA, sideStepB, waitB;
        bool aimA, aimB;
    } cases[] = {
        {"head on", 10, 10, -1, 0, 0, 0, 0, 0, false, false},
        {"one ahead", 10, 10, 1, 120, 0, 1, 0, 0, false, false},  // the one behind waits
        {"a stands", 0, 10, -1, 120, 1, 0, 0, 1, true, false},
        {"both stand", 0, 0, 1, 0, 0, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        construct* a = Make(ema(), 0, 0);
        // b is 3000 to the positive x side and 100000 ahead along z.
        construct* b = Make(ema(), 3000, 100000);
        // Negating both the x and the z axis turns b half a turn about the vertical, so -1 faces
        // it back toward a.
        b->orient[8] = 32768 * c.bForward;
        b->orient[0] = 32768 * c.bForward;
        TB(a)->throttle = c.throttleA;
        TB(b)->throttle = c.throttleB;
        UnitShare& ra = TB(a)->share;
        UnitShare& rb = TB(b)->share;
        // One call settles both units and writes the same countdown into each record.
        GiveWayBetweenUnits(a, &ra, b, &rb);
        EXPECT_EQ(ra.giveWayCountdown, c.countdown) << c.name;
        EXPECT_EQ(rb.giveWayCountdown, c.countdown) << c.name;
        EXPECT_EQ(ra.sideStepping, c.sideStepA) << c.name;
        EXPECT_EQ(ra.waiting, c.waitA) << c.name;
        EXPECT_EQ(rb.sideStepping, c.sideStepB) << c.name;
        EXPECT_EQ(rb.waiting, c.waitB) << c.name;
        EXPECT_EQ(ra.aimPointSet != 0, c.aimA) << c.name;
        EXPECT_EQ(rb.aimPointSet != 0, c.aimB) << c.name;
        if (c.aimA) {
            // b lies ahead and to the positive side: back 20000 and 13000 to the negative side.
            EXPECT_EQ(ra.aimPoint[2], -20000) << c.name;
            EXPECT_EQ(ra.aimPoint[0], -13000) << c.name;
            EXPECT_EQ(ra.aimPoint[1], 0) << c.name;
        }
        if (c.countdown) {  // the rule waits until the countdown has run out
            // 7 is a marker: with the countdown running, a second call must leave it untouched.
            ra.sideStepping = 7;
            GiveWayBetweenUnits(a, &ra, b, &rb);
            EXPECT_EQ(ra.sideStepping, 7) << c.name;
        }
    }
}

TEST_F(UnitRecordTest, AUnitThatLeavesIsNeverReadThroughAStalePointer) {
    SetClanHostility(ema(), ga(), kHostile);
    construct* me = Make(ema());
    construct* gone = Make(ga());
    construct* other = Make(ga());
    Threat(me, gone);
    Threat(me, other);
    UnitShare& r = TB(me)->share;
    CycleTarget(me, &r, 0);
    ASSERT_EQ(r.lockTarget, gone);
    // Besides the lock target, gone becomes me's target and target pair, so each of these links
    // must be cleared too.
    SetUnitTarget(me, gone, 0, 10);
    SetUnitTargetPair(me, gone, 300);
    // A shell it fired is still in flight and sits in my hit slot.
    ConstructPool* shells = CreateConstructPool(4, "shells");
    construct* shell = CreateConstruct(0, 0);
    shell->owner = gone;
    AppendToConstructPool(shells, shell);
    AppendToConstructPool(VisiblePool, me);
    me->hits[0] = shell;
    me->hitOwners[0] = gone;
    ReloadUnit = gone;
    // My clan knows both as threats: the one that leaves is taken out and the clan's AI is told.
    for (construct* t : {gone, other}) {
        ThreatEntry e{};
        e.con = t;
        // Both enter my clan's threat list, so removing gone must leave exactly one entry.
        InsertThreat(ema(), &e);
    }
    DrainQueues();
    // Removing gone's data clears every link set up above: the clan list drops it and queue 0 gets
    // kMsgThreatLeft, gone's flag for clan 0 drops, me's lock, target, recent hit and threat entry
    // go, the shell's owner and me's slot owner become null and ReloadUnit is reset; the shell
    // stays in me's slot.
    FreeUnitShareData(gone, &TB(gone)->share);
    ASSERT_EQ(ema()->threatCount, 1);
    EXPECT_EQ(ema()->threats[0].con, other);
    EXPECT_EQ(Queued(0), (std::vector<int>{kMsgThreatLeft}));
    EXPECT_EQ(TB(gone)->share.inThreatList[0], 0);
    EXPECT_EQ(r.lockTarget, nullptr);
    EXPECT_EQ(r.target, nullptr);
    EXPECT_EQ(r.recentHit, nullptr);
    ASSERT_EQ(r.threatCount, 1);
    EXPECT_EQ(r.threats[0].con, other);
    EXPECT_EQ(shell->owner, nullptr);
    EXPECT_EQ(ReloadUnit, nullptr);
    EXPECT_EQ(me->hits[0], shell);
    EXPECT_EQ(me->hitOwners[0], nullptr);
    // The shell's hit now has no attacker: no messages, no credit.
    DrainQueues();
    DamageRecord d{0, 5, 5};
    // The slot holds a shell but no owner, so the hit queues nothing for clan 0.
    ApplyHitToUnit(me, 0, &TB(me)->state, &d);
    EXPECT_TRUE(Queued(0).empty());
    // A unit that leaves a hit slot closes the gap: the hits behind it (and their points) move down.
    other->hits[0] = me;
    other->hits[1] = shell;
    other->hits[2] = me;
    other->hitPoints[1][0] = 11;
    other->hitPoints[2][0] = 22;
    other->hits[3] = nullptr;
    AppendToConstructPool(VisiblePool, other);
    // Forgetting the shell removes slot 1: slot 2 and its point 22 move into it, and slot 2
    // becomes the null end.
    ForgetUnitReferences(shell);
    EXPECT_EQ(other->hits[0], me);
    EXPECT_EQ(other->hits[1], me);
    EXPECT_EQ(other->hitPoints[1][0], 22);
    EXPECT_EQ(other->hits[2], nullptr);
    // Undoes this test's links: out of VisiblePool, hit slots zeroed and the shell freed, so the
    // fixture's cleanup meets no pointer to it.
    RemoveFromConstructPool(VisiblePool, other);
    std::memset(other->hits, 0, sizeof other->hits);
    me->hits[0] = nullptr;
    RemoveFromConstructPool(VisiblePool, me);
    FreeConstruct(shell);
    DeleteConstructPool(shells);
}

TEST_F(UnitRecordTest, AutopilotBringsThePlayerBack16000InsideAndWobbleFlipsAndShrinks) {
    construct* me = Make(ema(), 0, 0);
    UnitShare& r = TB(me)->share;
    // Area of ±100000 in x and z.
    r.area[0] = -100000, r.area[1] = -100000, r.area[2] = 100000, r.area[3] = 100000;
    ControlInput none{};
    // A unit that is not PlayerUnit does not start the autopilot, inside the area or outside at
    // 100001.
    TickUnitShare(me, &r, 0, none, none);
    EXPECT_EQ(r.autopilot, 0);  // not the player's unit
    me->pos[0] = 100001;
    TickUnitShare(me, &r, 0, none, none);
    EXPECT_EQ(r.autopilot, 0);
    PlayerUnit = me;
    // As the player's unit outside the area, the autopilot starts and points along -x at full
    // scale, -32768.
    TickUnitShare(me, &r, 0, none, none);
    EXPECT_EQ(r.autopilot, 1);
    EXPECT_EQ(r.autopilotDir[0], -32768);
    // It stays on at 99000 and at 84000, exactly 16000 inside the 100000 edge, and turns off only
    // at 83999.
    for (int32_t x : {99000, 84000}) {
        me->pos[0] = x;
        TickUnitShare(me, &r, 0, none, none);
        EXPECT_EQ(r.autopilot, 1) << x;
    }
    me->pos[0] = 83999;
    TickUnitShare(me, &r, 0, none, none);
    EXPECT_EQ(r.autopilot, 0);
    PlayerUnit = nullptr;

    // The wobble flips every 110 ticks and shrinks by 0.9 only while above an eighth of the divergence.
    construct* foe = Make(ga());
    r.target = foe;
    // The wobble starts equal to the divergence 800 with 110 ticks to go; an eighth of 800 is 100.
    r.aimDivergence = 800;
    r.aimWobble = 800;
    r.wobbleCountdown = 110;
    const float expected[] = {-720, 648, -583.2f, 524.88f};
    // Each batch is 55 calls of 2 ticks, 110 ticks: the sign flips and the size falls by 0.9, 800
    // to 720, 648, 583.2 and 524.88.
    for (float e : expected) {
        for (int i = 0; i < 55; ++i) TickUnitShare(me, &r, 1, none, none);  // 55 TICKs of 2 ticks
        EXPECT_NEAR(r.aimWobble, e, 0.01f);
    }
    r.aimWobble = 100;  // at most an eighth: only the sign changes
    // One tick left, so a single call brings the flip.
    r.wobbleCountdown = 1;
    TickUnitShare(me, &r, 0, none, none);
    EXPECT_FLOAT_EQ(r.aimWobble, -100);
}

TEST_F(UnitRecordTest, CopiedStateNeverCarriesTargets) {
    construct* a = Make(ema());
    construct* b = Make(ema());
    construct* foe = Make(ga());
    UnitShare& ra = TB(a)->share;
    ra.lockTarget = foe;
    ra.target = foe;
    ra.targetedBy = 2;
    ra.killCount = 3;
    ra.aimPoint[0] = 77;
    ra.giveWayCountdown = 40;
    // The copy takes killCount, the aim point and the give-way countdown, but clears both target
    // pointers and targetedBy.
    CopyUnitState(&TB(b)->share, &ra);
    const UnitShare& rb = TB(b)->share;
    EXPECT_EQ(rb.lockTarget, nullptr);
    EXPECT_EQ(rb.target, nullptr);
    EXPECT_EQ(rb.targetedBy, 0);
    EXPECT_EQ(rb.killCount, 3);
    EXPECT_EQ(rb.aimPoint[0], 77);
    EXPECT_EQ(rb.giveWayCountdown, 40);
}

}  // namespace
