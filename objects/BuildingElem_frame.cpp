// The frame the element types share: placement in quarter turns, damage and state from the unit rules,
// the resistances, the striker's records, sounds at the element, busy events, the object files' staged
// resources, the "deadbody" look and moving parts, and the break-up of a destroyed element.
#include <cstdio>
#include <cstring>

#include "core/Fix3D.h"
#include "core/FixMath.h"
#include "core/Memory.h"
#include "core/Rules.h"
#include "objects/ConstructRes.h"
#include "objects/Elements_local.h"
#include "objects/Units.h"
#include "platform/SoundFx.h"
#include "world/Construct.h"
#include "world/Geom.h"
#include "world/Level.h"
#include "world/ObjFile.h"
#include "world/QZEvent.h"

namespace elements {

namespace {

// The zero vector that LoopAt passes beside the element's position when it places a looping sound.
const int32_t kStill[3] = {0, 0, 0};

// Reads value i of a rule. A missing rule, an index at or past its count, or a rule without values
// all read as 0.
float RuleNumber(const Rule* r, int i) { return r && i < r->count && r->values ? r->values[i] : 0.0f; }

// Reads the first value of the named rule, truncated to an integer and then narrowed to eight
// bits, so it wraps: 300 becomes 44. A missing rule gives 0.
uint8_t RuleByte(const Unit* unit, const char* key) {
    return static_cast<uint8_t>(TruncateToInt32(RuleNumber(NamedUnitRule(unit, "%s", key), 0)));
}

// Returns null for a null source or a count below 1. Otherwise it allocates a new qzAlloc block
// and copies count elements into it byte for byte, so the copy shares no memory with the source.
template <typename T>
T* CopyList(const T* src, int count, const char* purpose) {
    if (!src || count < 1) return nullptr;
    T* out = static_cast<T*>(qzAlloc(static_cast<int>(sizeof(T)) * count, purpose));
    std::memcpy(out, src, sizeof(T) * static_cast<size_t>(count));
    return out;
}

}  // namespace

// The % keeps the sign of a negative heading, so the add wraps it into 0..kFullTurn-1. Headings
// round down to a quarter turn. For example, -1 becomes kFullTurn-1, which divides to 4, is capped
// to 3 and gives 3*kQuarterTurn.
int32_t QuarterTurnHeading(int32_t heading) {
    int32_t h = heading % kFullTurn;
    if (h < 0) h += kFullTurn;
    // Four quarter turns fall 2 short of a full turn: the last 2 of the turn still count as the third.
    const int32_t quarter = h / kQuarterTurn;
    return (quarter > 3 ? 3 : quarter) * kQuarterTurn;
}

// Changes the record in place: the heading is snapped and spare[1] is set. The returned placement
// is built from the changed fields, so it carries INT32_MIN as its height.
StaticPlacement StepPlacement(PlacementRecord* place) {
    place->heading = QuarterTurnHeading(place->heading);
    place->y = INT32_MIN;  // the height is found from the ground under the footprint
    place->spare[1] = kQuarterTurn;
    return StaticPlacement{place->x, place->y, place->z, place->spare[1], place->heading};
}

// Returns the truncated first value of "AccessibleHeight", or 0 when the unit has no such rule.
int32_t AccessibleHeightRule(const Unit* unit) {
    const Rule* r = FindUnitRule(unit, "AccessibleHeight");
    return TruncateToInt32(RuleNumber(r, 0));
}

// A strength of exactly 100 gives 1000000. Any other strength gives 60 percent of itself,
// truncated toward zero, with the product taken in 64 bits: 50 gives 30, 99 gives 59 and -5 gives
// -3.
int32_t DefaultStructure(int32_t strength) {
    if (strength == 100) return 1000000;
    return TruncateToInt32(static_cast<double>(static_cast<int64_t>(strength) * 60 / 100));
}

// Whether the unit has "impactphysical" decides where the values come from. With it, shield and
// energy are percentages of strength (strength 50 with shield 200 gives 100), and structure is
// taken unscaled. Without it, fixed defaults are used. The maxima are copied from whichever state
// was chosen, so they must follow it.
void ReadDamageAndState(const Unit* unit, int32_t strength, uint8_t defaultShieldDamage, DamageRecord* damage,
                        StateRecord* state, MaximaRecord* maxima) {
    if (FindUnitRule(unit, "impactphysical")) {
        damage->physical = RuleByte(unit, "impactphysical");
        damage->shield = RuleByte(unit, "impactshield");
        damage->structure = RuleByte(unit, "impactstructure");
        const double s = strength;
        state->shield = TruncateToInt32(s * RuleNumber(NamedUnitRule(unit, "shield"), 0) * 0.01);
        state->energy = TruncateToInt32(s * RuleNumber(NamedUnitRule(unit, "energy"), 0) * 0.01);
        state->structure = TruncateToInt32(RuleNumber(NamedUnitRule(unit, "structure"), 0));
    } else {
        *damage = DamageRecord{100, defaultShieldDamage, 0};
        *state = StateRecord{0, DefaultStructure(strength), 0};
    }
    *maxima = MaximaRecord{state->shield, state->structure, state->energy};
}

// Each of the two slots takes its name from the rule's info, or "rigid" when there is none. Its
// sound comes from the unit's "resistance_fx_<slot>" rule, or else from "FX_resistance_<name>".
void ReadResistances(const Unit* unit, ResistanceSlot slots[2], void* owner) {
    const Rule* r = FindUnitRule(unit, "resistance");
    for (int i = 0; i < 2; ++i) {
        const char* name = r && r->info[i] ? r->info[i] : "rigid";
        NamedResistance(&slots[i].rec, name, owner);
        if (!LookupRuleSound(unit, &slots[i].sound, "resistance_fx_%d", i))
            LookupSound(&slots[i].sound, "FX_resistance_%s", name);
    }
}

// Returns a bit mask: bit 0 for slot 0 upright and bit 1 for slot 1, so the result runs from 0 to
// 3.
int StandingResistances(const ResistanceSlot slots[2]) {
    return (IsResistanceUpright(&slots[0].rec) ? 1 : 0) | (IsResistanceUpright(&slots[1].rec) ? 2 : 0);
}

// The GETDAMAGE answer is read as a pointer and its record is copied out. A missing striker or a
// null answer gives an all-zero record.
DamageRecord StrikerDamage(construct* striker) {
    const auto* d = striker ? reinterpret_cast<const DamageRecord*>(CallItfc(striker, ItfcMethod::GETDAMAGE)) : nullptr;
    return d ? *d : DamageRecord{0, 0, 0};
}

// Hands back the striker's state pointer as the interface returns it, without copying it.
const StateRecord* StrikerState(construct* striker) {
    return striker ? reinterpret_cast<const StateRecord*>(CallItfc(striker, ItfcMethod::GETSTATE)) : nullptr;
}

// Only an access type of 1 selects slot 1; every other answer selects slot 0.
int32_t ResistanceSlotFor(construct* striker) {
    return CallItfc(striker, ItfcMethod::GETACCESSTYPE) == 1 ? 1 : 0;
}

// Slot 0 of hits is overwritten on every call, even with null. The contact point is copied only
// from a striker that exists.
void RecordStriker(construct* con, construct* striker) {
    con->hits[0] = striker;
    // The slot's contact point is the striker's: a point left from an earlier contact would put the
    // spark and the debris where the element was struck before.
    if (striker) std::memcpy(con->hitPoints[0], striker->pos, sizeof con->hitPoints[0]);
}

// A descriptor with an empty file name plays nothing.
void PlayAt(const construct* con, SoundDesc* sound) {
    if (!sound->file[0]) return;
    PlayUnitSoundAt(con, sound);
}

// Starts a positional sample only when the descriptor has no buffer yet. If starting fails, it
// returns without placing the sound. Otherwise each call moves the sound to the element's current
// position.
void LoopAt(const construct* con, SoundDesc* sound) {
    if (!sound->file[0]) return;
    if (!dxgl_DescSound(sound) && !PlaySampleFor(sound, kSoundPositional, 1, 1)) return;
    dxgl_SetSoundPosition(sound, con->pos, kStill, 0, 0);
}

// The buffer and serial are cleared even when no sound buffer was found.
void StopSound(SoundDesc* sound) {
    if (dxgl_SoundStreamBuffer* b = dxgl_DescSound(sound)) dxgl_FreeSound(&b);
    sound->buffer = nullptr;
    sound->serial = 0;
}

bool BusyOrPending(const construct* con) { return (con->flags & (kConBusy | kConEventPending)) != 0; }

// Queues the event only when neither flag is set, so repeated calls queue it just once until the
// flags change.
void QueueBusy(construct* con, int level) {
    if (!BusyOrPending(con)) CreateQZEvent(level, con);
}

// Queues the unbusy event only while one of the flags is still set.
void QueueUnbusy(construct* con) {
    if (BusyOrPending(con)) CreateQZEvent(QZEventKind::UnBuzy, con);
}

// Frees the loaded geom and the staged resources before raising the fatal error.
void RefuseLoaded(Geom* g, const char* text) {
    FreeGeom(g);
    DropStaged();
    FatalError(text);
}

// Exactly one staged HField is required. A width of 0 skips the width check. The text reads like
// "Error(<type>_itfc<separator><path>): ...".
void CheckHFields(Geom* g, const char* typeName, const char* separator, const char* path, int width) {
    char text[600];
    if (CCADHFieldCount != 1) {
        std::snprintf(text, sizeof text, "Error(%s_itfc%s%s): want one HField!", typeName, separator, path);
        RefuseLoaded(g, text);
    }
    if (width != 0 && CCADHFields[0].n != width) {
        std::snprintf(text, sizeof text, "Error(%s_itfc%s%s): HField must have width %d!", typeName, separator, path,
                      width);
        RefuseLoaded(g, text);
    }
}

// Moves the staged height field, spheres, one billboard set and, on request, the spots onto the
// construct.
void TakeStaged(construct* con, bool spots) {
    AllocHField(con);
    AllocBSpheres(con);
    AllocBBoards(con, 1);
    if (spots) AllocSpots(con);
}

// Each loader in this file ends with this call after it has taken what it needs from staging.
void DropStaged() { ResetCCADStaging(); }

// The "deadbody" geom fills all four detail levels of a new hittable element. The height field is
// optional and the spots are always taken. Staging is dropped only after every resource has been
// taken.
construct* CreateWreck(const char* directory, float scale, bool hfield) {
    construct* wreck = CreateConstruct(0, kHittableElement);
    Geom* g = LoadGeom(scale, directory, "deadbody", nullptr);
    if (hfield) AllocHField(wreck);
    AllocBSpheres(wreck);
    AllocBBoards(wreck, 1);
    AllocSpots(wreck);
    SetConstructGeoms(wreck, g, g, g, g);
    DropStaged();
    return wreck;
}

// Returns null when there is no "addons" rule. It makes a wreck only when the rule names
// "deadbody", and shards only when it names "ownfrags", with the rule's first value as the shard
// count. The shards go into owned, not into the result.
construct* AddonWreckAndShards(const Unit* unit, const char* directory, OwnedConstructs* owned, float scale,
                               bool hfield) {
    const Rule* addons = FindUnitRule(unit, "addons");
    if (!addons) return nullptr;
    construct* wreck = nullptr;
    if (RuleHasInfo(addons, "deadbody")) wreck = CreateWreck(directory, scale, hfield);
    if (RuleHasInfo(addons, "ownfrags")) AllocShards(owned, directory, TruncateToInt32(RuleNumber(addons, 0)));
    return wreck;
}

// Loads the named geom into a lit construct that has one billboard set, and appends it to the
// parent as a moving part. The part is returned so that PlacePart can position it.
construct* AppendMovingPart(construct* parent, const char* directory, const char* name, float scale) {
    Geom* g = LoadGeom(scale, directory, name, nullptr);
    construct* part = CreateConstruct(0, kLitPart);
    AllocBBoards(part, 1);
    SetConstructGeoms(part, g, g, g, g);
    DropStaged();
    AppendSubConstruct(parent, nullptr, nullptr, part, kMovingPart);
    return part;
}

// The anchor offset is rotated by anchorTurn when one is given, and otherwise by the part's new
// orientation. A part without a first detail geom has a zero anchor and sits at its parent's
// position.
void PlacePart(const construct* parent, construct* part, const int32_t turn[9], const int32_t anchorTurn[9]) {
    FixMatrix t, p, m;
    std::memcpy(t.m, turn, sizeof t.m);
    std::memcpy(p.m, parent->orient, sizeof p.m);
    // The part turns in its parent's frame (each of its rows is the turn's row carried by the parent), so
    // a part looks the same whatever way its building faces.
    MulMatrix(&m, &p, &t);
    std::memcpy(part->orient, m.m, sizeof part->orient);
    FixMatrix a;
    if (anchorTurn) std::memcpy(a.m, anchorTurn, sizeof a.m);
    else a = m;
    const Geom* g = part->lod[0];
    const FixVec anchor{g ? g->anchor[0] : 0, g ? g->anchor[1] : 0, g ? g->anchor[2] : 0};
    FixVec offset;
    RotateVecT(&offset, &a, &anchor);
    part->pos[0] = parent->pos[0] + offset.x;
    part->pos[1] = parent->pos[1] + offset.y;
    part->pos[2] = parent->pos[2] + offset.z;
}

// When there is a wreck, its visuals swap into the element. The owned shards launch at a fixed
// velocity. The "frags" rule supplies the frag name from its first info, two counts from values 0
// and 1, and a velocity of value 2 sideways and value 3 upward. The shards and the frags share one
// spin.
void BreakApart(construct* con, construct* wreck, OwnedConstructs* owned) {
    if (wreck) SwapConstructVisuals(con, wreck);
    ResetSpots(con);
    UpdateSpotEffects(con);
    // Three spins of 0..2047: the top eleven bits of the random word, taken unsigned.
    auto spinOf = [] { return static_cast<float>(static_cast<uint32_t>(Random()) >> 21); };
    const float spin[3] = {spinOf(), spinOf(), spinOf()};
    static const float kShardVelocity[3] = {4.0f, 32.0f, 4.0f};
    LaunchParts(con, owned->count, owned->list, kShardVelocity, spin);
    if (const Rule* frags = FindUnitRule(con->unit, "frags")) {
        const float velocity[3] = {RuleNumber(frags, 2), RuleNumber(frags, 3), RuleNumber(frags, 2)};
        SpawnFrags(con, frags->info[0], TruncateToInt32(RuleNumber(frags, 0)), TruncateToInt32(RuleNumber(frags, 1)),
                   velocity, spin);
    }
}

// An element goes unbusy only when it has no billboards and no active spots. Because of the queue
// guards, calling this every frame queues only on a change.
void BusyWhileEffects(construct* con) {
    if (con->bboardCount == 0 && !HasActiveSpots(con))
        QueueUnbusy(con);
    else
        QueueBusy(con, kElementBusyLevel);
}

// A deep copy of the source. Detail levels that share a geom in the source share one copy: a wreck
// from CreateWreck gets a single CopyGeom. The billboards are rebound to the new first geom, and
// the n*n heights are copied.
construct* CopyWreck(const construct* src) {
    if (!src) return nullptr;
    construct* con = CreateConstruct(0, src->initialFlags);
    for (int i = 0; i < 4; ++i) {
        int same = -1;
        for (int j = 0; j < i && same < 0; ++j)
            if (src->lod[j] == src->lod[i]) same = j;
        con->lod[i] = same >= 0 ? con->lod[same] : CopyGeom(src->lod[i]);
    }
    con->sphereCount = src->sphereCount;
    con->spheres = CopyList(src->spheres, src->sphereCount, "bsphere2");
    con->spotCount = src->spotCount;
    con->spots = CopyList(src->spots, src->spotCount, "spt");
    if (src->bboardCount > 0 && src->bboards) {
        con->bboardCount = src->bboardCount;
        con->bboards = static_cast<bboard**>(qzAlloc(static_cast<int>(sizeof(bboard*)) * src->bboardCount, "bboards"));
        for (int i = 0; i < src->bboardCount; ++i) con->bboards[i] = CopyBBoard(src->lod[0], con->lod[0], src->bboards[i]);
    }
    if (src->hf) {
        con->hf = static_cast<hfield*>(qzAlloc(sizeof(hfield), "hfield"));
        con->hf->n = src->hf->n;
        con->hf->heights = CopyList(src->hf->heights, src->hf->n * src->hf->n, "hfield heights");
    }
    con->box = src->box;
    con->sphere = src->sphere;
    return con;
}

}  // namespace elements

// The level is 0 in a multiplayer game and 1 otherwise.
int LiftBusyLevel() { return MultiplayerOn ? 0 : 1; }
