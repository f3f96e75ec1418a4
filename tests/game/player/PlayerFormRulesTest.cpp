/*
 * Pins the numeric rules behind the player's forms by calling them directly, with no manager,
 * layer or sprite built. Larger rules are driven by a local table whose first columns are the
 * inputs and whose later columns are the expected result, so a changed rule shows up as a failing
 * row. The rules chain through plain numbers: the state she leaves a room in yields an entry code,
 * and that code with the room edge yields her next start state. The tests share no objects, but
 * the magic test carries one PlayerMagic through all its steps, so the order of its lines matters.
 */
#include "game/player/PlayerFormRules.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "game/core/GameBits.h"

namespace player_form_rules_test {

TEST(PlayerFormRulesTest, FadeLengthAndResumeStateByForms) {
    // The argument is the form being left, not the one being entered: leaving the human form takes
    // 32 frames, leaving an animal form 8.
    EXPECT_EQ(TransformFadeFrames(kForm_Human), 32);
    for (uint8_t animal : {kForm_Monkey, kForm_Elephant, kForm_Mermaid})
        EXPECT_EQ(TransformFadeFrames(animal), 8);

    // For a human target the contacts are ranked: water wins over a ceiling, a ceiling over
    // ground, and with none of them she resumes in 6. From the monkey with all three set the
    // result is 31; drop water and it is 69, drop the ceiling too and it is 80. Between animals
    // the pair of forms decides, as in monkey to elephant giving 22. oldState follows the form
    // being left: 80, 25, 24 or 34.
    struct Case {
        uint8_t from, to;
        bool water, ceiling, ground;
        uint8_t resume, oldState;
    } const cases[] = {
        {kForm_Human, kForm_Monkey, true, true, true, 0, 80},
        {kForm_Monkey, kForm_Human, true, true, true, 31, 25},
        {kForm_Monkey, kForm_Human, false, true, true, 69, 25},
        {kForm_Monkey, kForm_Human, false, false, true, 80, 25},
        {kForm_Monkey, kForm_Human, false, false, false, 6, 25},
        {kForm_Monkey, kForm_Elephant, true, false, false, 22, 25},
        {kForm_Monkey, kForm_Mermaid, false, false, true, 0, 25},
        {kForm_Elephant, kForm_Human, true, false, false, 31, 24},
        {kForm_Elephant, kForm_Human, false, true, true, 80, 24}, // no ceiling case for her
        {kForm_Elephant, kForm_Human, false, true, false, 6, 24},
        {kForm_Elephant, kForm_Mermaid, false, false, false, 23, 24},
        {kForm_Elephant, kForm_Monkey, false, false, true, 0, 24},
        {kForm_Mermaid, kForm_Human, true, false, false, 31, 34},
        {kForm_Mermaid, kForm_Human, false, false, true, 80, 34},
        {kForm_Mermaid, kForm_Human, false, false, false, 2, 34},
        {kForm_Mermaid, kForm_Monkey, false, false, false, 22, 34},
        {kForm_Mermaid, kForm_Elephant, true, false, false, 0, 34},
    };
    for (const Case& c : cases) {
        const TransformResume r = ChooseTransformResume(c.from, c.to, c.water, c.ceiling, c.ground);
        // The forms are uint8_t, which a stream prints as characters, so they are cast to int to
        // keep a failure message readable.
        EXPECT_EQ(r.resumeState, c.resume) << int(c.from) << "->" << int(c.to);
        EXPECT_EQ(r.oldState, c.oldState) << int(c.from) << "->" << int(c.to);
    }
    // The resume state is a passing one for 80 and 69, which lead on to 2 and 26, while 31 is kept
    // as it is.
    EXPECT_EQ(HumanStateAfterTransformation(80), 2);
    EXPECT_EQ(HumanStateAfterTransformation(69), 26);
    EXPECT_EQ(HumanStateAfterTransformation(31), 31);
}

TEST(PlayerFormRulesTest, RoomHandOverAndTheStartStateItLeadsTo) {
    // An entry code of 0 and one of -1 are different results: 27 and 9 hand over 0 and set
    // clearRestart, while 6 hands over -1 without it, and all three still move to state 79. States
    // 72 and 73 share code 3 with 3, 5 and 20 but also turn her round. Where newState is -1, as
    // for 58, a code may still be handed over.
    struct Case {
        uint8_t state;
        int16_t code, newState;
        bool invert, clear;
    } const cases[] = {
        {2, 4, 79, false, false},   {4, 4, 79, false, false},   {21, 4, 79, false, false},
        {3, 3, 79, false, false},   {5, 3, 79, false, false},   {20, 3, 79, false, false},
        {6, -1, 79, false, false},  {26, 26, 79, false, false}, {72, 3, 79, true, false},
        {73, 3, 79, true, false},   {41, 44, 44, false, false}, {58, 64, -1, false, false},
        {64, 64, -1, false, false}, {10, -1, -1, false, false}, {44, -1, -1, false, false},
        {45, -1, -1, false, false}, {47, -1, -1, false, false}, {63, -1, -1, false, false},
        {68, -1, -1, false, false}, {27, 0, 79, false, true},   {9, 0, 79, false, true},
    };
    for (const Case& c : cases) {
        const RoomHandOver h = HumanRoomHandOver(c.state);
        EXPECT_EQ(h.entryCode, c.code) << int(c.state);
        EXPECT_EQ(h.state, c.newState) << int(c.state);
        EXPECT_EQ(h.invertFacing, c.invert) << int(c.state);
        EXPECT_EQ(h.clearRestart, c.clear) << int(c.state);
    }
    // The same state 3 gives each animal its own transition state, and the mermaid's result also
    // varies with the state she is in.
    EXPECT_EQ(AnimalRoomTransitionState(kForm_Monkey, 3), 28);
    EXPECT_EQ(AnimalRoomTransitionState(kForm_Elephant, 3), 26);
    EXPECT_EQ(AnimalRoomTransitionState(kForm_Mermaid, 20), 41);
    EXPECT_EQ(AnimalRoomTransitionState(kForm_Mermaid, 21), 42);
    EXPECT_EQ(AnimalRoomTransitionState(kForm_Mermaid, 18), 40);
    EXPECT_EQ(AnimalRoomTransitionState(kForm_Mermaid, 23), 39);
}

TEST(PlayerFormRulesTest, EntryCodeChoosesTheStartState) {
    // A room edge changes the start state for some codes and not for others: code 4 starts in 46
    // away from an edge and in 65 at one, while 6, 31 and 44 keep their own state. facingLeft has
    // three values: -1 when the rule picks no direction, otherwise the edge number itself, so edge
    // 1 makes her face left. Code 44 is what state 41 hands over in the room test, and here it
    // starts the teleport and is cleared.
    struct Case {
        uint8_t code, edge, state;
        int8_t facingLeft;
        HumanClip clip;
        bool clears, teleport;
    } const cases[] = {
        {3, kNoRoomEdge, 46, -1, HumanClip::kIdle, false, false},
        {3, 0, 66, 0, HumanClip::kIdle, false, false},
        {46, 1, 66, 1, HumanClip::kIdle, false, false},
        {4, kNoRoomEdge, 46, -1, HumanClip::kIdle, false, false},
        {4, 1, 65, 1, HumanClip::kIdle, false, false},
        {6, 0, 6, -1, HumanClip::kIdle, false, false},
        {26, kNoRoomEdge, 26, -1, HumanClip::kCrawl, false, false},
        {26, 0, 67, 0, HumanClip::kCrawl, false, false},
        {31, 0, 31, -1, HumanClip::kIdle, false, false},
        {44, 1, 44, -1, HumanClip::kSpinLoop, true, true},
        {48, kNoRoomEdge, 48, -1, HumanClip::kIdle, false, false},
        {64, kNoRoomEdge, 64, -1, HumanClip::kIdle, true, false},
        {0, kNoRoomEdge, 2, -1, HumanClip::kIdle, false, false},
        {0, 1, 66, 1, HumanClip::kIdle, false, false},
        {36, 0, 66, 0, HumanClip::kIdle, false, false},
    };
    for (const Case& c : cases) {
        const HumanStart s = ChooseHumanStart(c.code, c.edge);
        EXPECT_EQ(s.state, c.state) << int(c.code) << "/" << int(c.edge);
        EXPECT_EQ(s.facingLeft, c.facingLeft) << int(c.code) << "/" << int(c.edge);
        EXPECT_EQ(s.clip, c.clip) << int(c.code);
        EXPECT_EQ(s.clearEntryCode, c.clears) << int(c.code);
        EXPECT_EQ(s.teleportIn, c.teleport) << int(c.code);
    }
}

TEST(PlayerFormRulesTest, GravityByState) {
    // A starting value that matches no expected result, so a row expecting kBefore proves the rule
    // left the acceleration alone instead of writing a number of its own.
    constexpr int32_t kBefore = 777;
    // The state is weighed before the ground. With the same grounded and footMatch inputs, state 2
    // gets 16384 but state 6 still gets 819, the value state 3 has in the air. Variant matters per
    // state as well: 7 stops state 62 but leaves 37 with the ordinary 4096, while 6 stops 37. In
    // state 8 the one-pixel lift needs a solid entity underfoot.
    struct Case {
        uint8_t state;
        bool grounded, onSolid, footMatch;
        uint8_t variant;
        int32_t ay;
        bool zeroX, zeroV, lift, water;
    } const cases[] = {
        {8, true, true, false, 0, 0, false, false, true, false},
        {8, true, false, false, 0, 0, false, false, false, false},
        {29, false, false, false, 0, 0, false, false, false, false},
        {40, false, false, false, 0, 0, true, false, false, false},
        {41, false, false, false, 0, 0, true, true, false, false},
        {78, true, false, false, 0, 0, true, false, false, false},
        {32, false, false, false, 0, kBefore, false, false, false, true},
        {36, false, false, false, 0, 640, false, false, false, false},
        {60, false, false, false, 0, 492, false, false, false, false},
        {6, true, false, true, 0, 819, false, false, false, false},
        {27, true, false, false, 0, 4096, false, false, false, false},
        {27, false, false, false, 0, kBefore, false, false, false, false},
        {37, true, false, false, 6, 0, true, false, false, false},
        {62, false, false, false, 7, 0, true, false, false, false},
        {37, true, false, false, 7, 4096, false, false, false, false},
        {2, true, false, true, 0, 16384, false, false, false, false},
        {2, true, false, false, 0, 4096, false, false, false, false},
        {3, false, false, false, 0, 819, false, false, false, false},
    };
    for (const Case& c : cases) {
        // A new input for each row, so a field set by one case cannot carry over into the next.
        HumanGravityInput in;
        in.state = c.state, in.grounded = c.grounded, in.onSolidEntity = c.onSolid;
        in.footTileMatch = c.footMatch, in.variant = c.variant, in.accelerationY = kBefore;
        const HumanGravity g = ChooseHumanGravity(in);
        EXPECT_EQ(g.accelerationY, c.ay) << int(c.state);
        EXPECT_EQ(g.zeroAccelerationX, c.zeroX) << int(c.state);
        EXPECT_EQ(g.zeroVelocity, c.zeroV) << int(c.state);
        EXPECT_EQ(g.liftOnePixel, c.lift) << int(c.state);
        EXPECT_EQ(g.waterGravity, c.water) << int(c.state);
    }
}

// Tiles under the form by probe offset.
struct Ground {
    // Keys are exact (dx, dy) offsets, so a tile counts only when the rule probes that very point;
    // a probe one pixel off finds nothing.
    std::map<std::pair<int32_t, int32_t>, uint32_t> tiles;
    // Static because the hazard rule takes a plain function pointer plus a context pointer. The
    // context must point to a Ground, since the cast below cannot check it, and an offset with no
    // tile reads as flags 0.
    static uint32_t Flags(const void* self, int32_t dx, int32_t dy) {
        const auto& t = static_cast<const Ground*>(self)->tiles;
        const auto it = t.find({dx, dy});
        return it == t.end() ? 0 : it->second;
    }
};

TEST(PlayerFormRulesTest, PitAndSpikes) {
    const Ground pit{{{{0, -2}, kGroundTile_Pit}}};
    const Ground headSpikes{{{{0, -30}, kGroundTile_Spikes}}};
    const Ground footSpikes{{{{0, -2}, kGroundTile_Spikes}}};
    const Ground sideSpikes{{{{-3, -2}, kGroundTile_Spikes}}};
    // A pit takes 2 health and stops at 0: 3 becomes 1 and enters state 10, while 2 and 1 both
    // become 0 and enter 11. State 14 or phase 3 skips the check and leaves health alone. Spikes
    // only report hits and do not touch health here. The probed points differ by form: a tile at
    // (0, -30) misses the monkey, one at (-3, -2) hits the elephant but not the human, and one at
    // (0, -2) counts twice for the monkey.
    struct Case {
        const Ground* ground;
        uint8_t form, state, phase;
        uint16_t health;
        bool checked;
        uint16_t healthAfter;
        int16_t enter;
        uint8_t hits;
    } const cases[] = {
        {&pit, kForm_Human, 2, 0, 3, true, 1, 10, 0},
        {&pit, kForm_Human, 2, 0, 2, true, 0, 11, 0},
        {&pit, kForm_Monkey, 2, 0, 1, true, 0, 11, 0},
        {&pit, kForm_Human, 14, 0, 3, false, 3, -1, 0},
        {&pit, kForm_Human, 2, 3, 3, false, 3, -1, 0},
        {&headSpikes, kForm_Human, 2, 0, 5, true, 5, -1, 1},
        {&headSpikes, kForm_Mermaid, 2, 0, 5, true, 5, -1, 1},
        {&headSpikes, kForm_Elephant, 2, 0, 5, true, 5, -1, 1},
        {&headSpikes, kForm_Monkey, 2, 0, 5, true, 5, -1, 0},
        {&footSpikes, kForm_Monkey, 2, 0, 5, true, 5, -1, 2},
        {&footSpikes, kForm_Human, 2, 0, 5, true, 5, -1, 1},
        {&sideSpikes, kForm_Elephant, 2, 0, 5, true, 5, -1, 1},
        {&sideSpikes, kForm_Human, 2, 0, 5, true, 5, -1, 0},
    };
    for (const Case& c : cases) {
        HazardInput in;
        in.form = c.form, in.formState = c.state, in.phase = c.phase, in.health = c.health;
        in.groundFlags = &Ground::Flags, in.context = c.ground;
        const HazardOutcome o = CheckTileHazards(in);
        SCOPED_TRACE(testing::Message()
                     << "form " << int(c.form) << " state " << int(c.state) << " health " << c.health);
        EXPECT_EQ(o.checked, c.checked);
        EXPECT_EQ(o.health, c.healthAfter);
        EXPECT_EQ(o.enterState, c.enter);
        EXPECT_EQ(o.spikeHits, c.hits);
    }
}

// Frames at which the magic value changes over a run of updates.
std::vector<int> ChangeFrames(PlayerMagic& m, bool regen, int frames) {
    // Indices restart at 0 with every call, but m keeps its timer and magic, so the first index
    // depends on what earlier runs left behind.
    std::vector<int> at;
    for (int f = 0; f < frames; ++f) {
        const uint16_t before = m.magic;
        m.Update(regen);
        if (m.magic != before) at.push_back(f);
    }
    return at;
}

TEST(PlayerFormRulesTest, MagicDrainAndRegenerationCadences) {
    PlayerMagic m;
    m.magic = 50;
    // A drain of 3 leaves three quiet updates between points, so 12 updates take one at 0, 4 and 8
    // and bring 50 down to 47. With the summer flag the gap doubles to six quiet updates, which
    // gives 0, 7 and 14.
    m.SetDrain(3, false);
    EXPECT_EQ(ChangeFrames(m, true, 12), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(m.magic, 47);
    m.SetDrain(3, true); // summer: twice as long a point
    EXPECT_EQ(ChangeFrames(m, true, 15), (std::vector<int>{0, 7, 14}));
    // A running drain stops regeneration even at 0.
    m.magic = 0;
    EXPECT_TRUE(ChangeFrames(m, true, 300).empty());

    // A drain of 0 switches draining off and lets regeneration run again. Points come 121 updates
    // apart, so 98 reaches 100 at update 121; the run of 250 goes past 242, where a third point
    // would fall, and so tests the cap too.
    m.SetDrain(0, false);
    m.magic = 98;
    EXPECT_EQ(ChangeFrames(m, true, 250), (std::vector<int>{0, 121}));
    EXPECT_EQ(m.magic, 100);
    EXPECT_TRUE(ChangeFrames(m, true, 200).empty()) << "never beyond 100";
    // 300 updates is more than twice the 121-update spacing, so an empty list cannot be a point
    // that was merely still waiting.
    m.magic = 10;
    m.timer = 0;
    EXPECT_TRUE(ChangeFrames(m, false, 300).empty()) << "no regeneration without the item";
    // The cap is applied by Update itself, even with regeneration off, so a value already above
    // 100 is pulled down in one update. Add caps as well: 95 + 20 stops at 100.
    m.magic = 180;
    m.Update(false);
    EXPECT_EQ(m.magic, 100);
    m.magic = 95;
    m.Add(20);
    EXPECT_EQ(m.magic, 100);
}

TEST(PlayerFormRulesTest, KeysInteractionAndHits) {
    // Both values are changed in place. The flag stays set while keys remain and clears with the
    // last one; a call without keys returns false and leaves count at 0, where an unsigned
    // decrement would wrap to 255.
    uint8_t hasKey = 1, count = 2;
    EXPECT_TRUE(UseKey(hasKey, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(hasKey, 1);
    EXPECT_TRUE(UseKey(hasKey, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(hasKey, 0);
    EXPECT_FALSE(UseKey(hasKey, count));
    EXPECT_EQ(count, 0);

    // Sweeps each state from 0 to 89 instead of sampling, so a state that wrongly gains or loses
    // interaction or protection is caught by number.
    for (uint8_t s = 0; s < 90; ++s) {
        const bool idleLike =
            s == 2 || s == 3 || s == 4 || s == 7 || (s >= 20 && s <= 23) || s == 25 || s == 26;
        EXPECT_EQ(CanInteract(true, kForm_Human, s, false), idleLike) << int(s);
        // The last argument adds exactly one state, 27, to those that already allow interaction;
        // it cannot make up for a false first argument or for an animal form.
        EXPECT_EQ(CanInteract(true, kForm_Human, s, true), idleLike || s == 27) << int(s);
        EXPECT_FALSE(CanInteract(false, kForm_Human, s, true));
        EXPECT_FALSE(CanInteract(true, kForm_Monkey, s, true));
        const bool shielded = s == 9 || s == 14 || s == 34 || s == 35 || s == 36 || s == 49 || s == 50;
        EXPECT_EQ(HumanCanBeHit(true, s), !shielded) << int(s);
        EXPECT_FALSE(HumanCanBeHit(false, s));
    }
    // State 26 counts as crouching with a second value of 0, but 27 depends on that value: 5
    // counts and 3 does not.
    EXPECT_TRUE(HumanIsCrouching(26, 0));
    EXPECT_TRUE(HumanIsCrouching(27, 5));
    EXPECT_FALSE(HumanIsCrouching(27, 3));
    EXPECT_EQ(HairWhipLevel(0), 0);
    // Item bit 22 gives the first level, and with bit 23 set as well the higher level wins.
    EXPECT_EQ(HairWhipLevel(1ull << 22), 1);
    EXPECT_EQ(HairWhipLevel(1ull << 23 | 1ull << 22), 2);
    EXPECT_EQ(HumanDamage(3, SlotBits::kCostumeSummer), 6);
    EXPECT_EQ(HumanDamage(3, SlotBits::kCostumeNormal), 3);
    // The target's own speed counts only when it faces her: -2048 raises the push to 14336, while
    // 4096 on a target facing away leaves the base 12288.
    EXPECT_EQ(WhipKnockBack(false, true, -2048), 12288 + 2048) << "a target facing her";
    EXPECT_EQ(WhipKnockBack(false, false, 4096), 12288) << "a target facing away";
}

TEST(PlayerFormRulesTest, HurtStates) {
    // A ceiling is decided first: under it she goes to 34 if down is held or she is crouching,
    // otherwise to 9, even when rammed. In the open, holding down has no effect. A ram out of
    // water gives 36 and turns her towards the source: at x 100 with the source at 50 she faces
    // left, at 40 she faces right, and equal positions count as left. In water the same ram gives
    // 9 and picks no direction.
    struct Case {
        bool ceiling, down, crouching;
        int32_t kind;
        bool water;
        int32_t x, sourceX;
        uint8_t state;
        int8_t facingLeft;
    } const cases[] = {
        {true, true, false, kAttack_EnemyContact, false, 0, 0, 34, -1},
        {true, false, true, kAttack_Ramming, false, 0, 0, 34, -1},
        {true, false, false, kAttack_Ramming, false, 0, 0, 9, -1},
        {false, true, false, kAttack_EnemyContact, false, 0, 0, 9, -1},
        {false, false, false, kAttack_Ramming, false, 100, 50, 36, 1},
        {false, false, false, kAttack_Ramming, false, 50, 50, 36, 1},
        {false, false, false, kAttack_Ramming, false, 40, 50, 36, 0},
        {false, false, false, kAttack_Ramming, true, 40, 50, 9, -1},
    };
    for (const Case& c : cases) {
        HurtInput in;
        in.ceilingAbove = c.ceiling, in.downHeld = c.down, in.crouching = c.crouching;
        in.attackKind = c.kind, in.inWater = c.water, in.x = c.x, in.sourceX = c.sourceX;
        const HurtState h = ChooseHurtState(in);
        EXPECT_EQ(h.state, c.state);
        EXPECT_EQ(h.facingLeft, c.facingLeft);
    }
}

} // namespace player_form_rules_test
