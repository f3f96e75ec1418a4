// End to end: the heroine's whip, spells and drinks in the real program, each run from a save that
// selects one of them, under scripted keys as a player presses them (X attacks, S uses the selected
// item).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/GameBits.h"
#include "game/enemies/Crab.h"
#include "tests/game/e2e/EnemyLines.h"
#include "tests/game/e2e/SavedRun.h"
#include "tools/qzDemoTown.h"

using namespace game_run;

namespace {

// Door 10: the arrival in room 2 past the pit, facing the wall that ends the room.
constexpr uint8_t kBesideTheWall = 10;
constexpr uint8_t kWhipUpgrade1 = uint8_t(SlotBits::kItemHairWhip1),
                  kWhipUpgrade2 = uint8_t(SlotBits::kItemHairWhip2);

// A puff cloud's type on the enemy list.
constexpr int kPuffType = 0;

// The frames a puff cloud was first and last listed, 0 when never; one cloud at a time, staying where it
// was made, 60 px under her place.
struct PuffLife {
    int made = 0, last = 0;
};
PuffLife PuffLifeOf(const std::vector<EnemyLine>& enemies, const std::vector<Probe>& probes, int lastFrame) {
    PuffLife life;
    for (int frame = 1; frame <= lastFrame; ++frame) {
        const std::vector<EnemyLine> puff = Of(enemies, frame, kPuffType);
        EXPECT_LE(puff.size(), 1u) << frame;
        if (puff.empty()) continue;
        if (!life.made) life.made = frame;
        life.last = frame;
        const Probe& her = At(probes, life.made);
        EXPECT_EQ(puff[0].x, her.x) << frame;
        EXPECT_EQ(puff[0].y, her.y + 60) << frame;
    }
    return life;
}

} // namespace

// With the whip's upgrades a second X inside the swing's window chains a fast swing onto it; then S
// casts the selected fireball, which flies to the wall that ends room 2 and bursts on it, leaving 93
// magic of 100.
TEST(SpellRun, XChainsTheWhipAndSCastsAFireballThatBurstsOnTheWall) {
    constexpr int kSwing = 10, kChain = kSwing + 20, kCast = 90, kEnd = 150;
    const std::string script =
        Press(kSwing, "X") + Press(kChain, "X") + Press(kCast, "S") + EveryFrame(1, kEnd);
    const std::string log =
        RunFromSave("fireball", script, kEnd, {{4, kWhipUpgrade1, kWhipUpgrade2}, 4, 12, 0, kBesideTheWall});
    const std::vector<Probe> probes = ProbesOf(log);
    const Probe& start = At(probes, 1);
    EXPECT_EQ(start.room, 2);
    EXPECT_EQ(start.item, 4);
    EXPECT_EQ(start.magic, 100);
    // One swing lasts 27 frames; the chained one keeps her in the attack past that.
    for (int frame = kSwing + 1; frame <= kSwing + 27 + 8; ++frame)
        EXPECT_EQ(At(probes, frame).state, 27) << frame;
    int swingEnd = 0;
    for (int frame = kSwing + 1; frame < kCast && !swingEnd; ++frame)
        if (At(probes, frame).state != 27) swingEnd = frame;
    EXPECT_EQ(At(probes, swingEnd).state, 2);
    // The cast: the shot leaves her hand 15 frames in, with its magic taken.
    const Probe& before = At(probes, kCast + 14);
    EXPECT_EQ(before.state, 37);
    EXPECT_EQ(before.projectiles, 0);
    EXPECT_EQ(before.magic, 100);
    int launched = 0, gone = 0;
    for (const Probe& p : probes) {
        if (!launched && p.projectiles == 1) launched = p.frame;
        if (launched && !gone && p.projectiles == 0) gone = p.frame;
    }
    ASSERT_GT(launched, 0) << log;
    EXPECT_EQ(At(probes, launched).magic, 93);
    // From x + 5 to the wall at 496 at 4 px a frame, then the burst's splash joins the effects.
    const int flight = (496 - 4 - (start.x + 5)) / 4;
    EXPECT_NEAR(gone - launched, flight, 2) << "launched " << launched << ", gone " << gone;
    EXPECT_GT(At(probes, gone).effects, At(probes, gone - 1).effects);
    EXPECT_EQ(At(probes, kEnd).magic, 93);
    EXPECT_EQ(At(probes, kEnd).x, start.x);
}

// The pike ball at level 2: two balls orbit her, their circle widening to 35 px, while magic drains a
// point every 31 frames. She stands in the forms' room, whose view holds nothing else that moves (room
// 2's gems and heart bounce and shine).
TEST(SpellRun, SCallsThePikeBallWhoseTwoBallsOrbitHerAndDrainMagic) {
    constexpr int kCast = kAfterFadeIn + 2, kWide = kCast + 80, kEnd = kCast + 130;
    const std::string shots = TempDir("pike-shots");
    std::string script = Press(kCast, "S") + EveryFrame(1, kEnd);
    script += std::to_string(kAfterFadeIn) + " shot " + shots + "/before.bmp\n" + std::to_string(kWide) +
              " shot " + shots + "/wide.bmp\n";
    const std::string log = RunFromSave("pikeball", script, kEnd, {{8}, 8, 12, 0, kFormsRoomStart});
    const std::vector<Probe> probes = ProbesOf(log);
    EXPECT_EQ(At(probes, 1).item, 8);
    EXPECT_EQ(At(probes, kAfterFadeIn).fade, 0);
    std::vector<int> drops;
    for (int frame = 2; frame <= kEnd; ++frame) {
        const int lost = At(probes, frame - 1).magic - At(probes, frame).magic;
        EXPECT_GE(lost, 0) << frame;
        if (lost > 0) drops.push_back(frame);
    }
    ASSERT_GE(drops.size(), 3u) << log;
    for (size_t i = 1; i < drops.size(); ++i) EXPECT_EQ(drops[i] - drops[i - 1], 31);
    // The balls and their trails lie on a circle of 35 px about her centre, 16 px above her feet.
    const Probe& wide = At(probes, kWide);
    const double cx = wide.x, cy = wide.y - 16;
    size_t ring = 0, elsewhere = 0;
    for (auto [x, y] : Changed(shots + "/before.bmp", shots + "/wide.bmp", wide)) {
        const double d = std::hypot(x - cx, y - cy);
        if (d >= 27 && d <= 44)
            ++ring;
        else if (std::abs(x - wide.x) > 16 || y < wide.y - 44)
            ++elsewhere; // her own pose may change; nothing else should
    }
    EXPECT_GE(ring, 40u);
    EXPECT_LE(elsewhere, ring / 10) << "ring " << ring;
}

// The storm puff rises from below her into the room, and costs 10 magic.
TEST(SpellRun, SCallsAStormPuffThatRisesOverHer) {
    constexpr int kCast = kAfterFadeIn + 2, kLow = kCast + 20, kHigh = kCast + 90;
    const std::string shots = TempDir("puff-shots");
    std::string script = Press(kCast, "S") + EveryFrame(1, kHigh);
    script += std::to_string(kAfterFadeIn) + " shot " + shots + "/before.bmp\n" + std::to_string(kLow) +
              " shot " + shots + "/low.bmp\n" + std::to_string(kHigh) + " shot " + shots + "/high.bmp\n";
    const std::string log = RunFromSave("stormpuff", script, kHigh, {{10}, 10});
    const std::vector<Probe> probes = ProbesOf(log);
    EXPECT_EQ(At(probes, kAfterFadeIn).fade, 0);
    EXPECT_EQ(At(probes, kCast - 1).magic, 100);
    EXPECT_EQ(At(probes, kHigh).magic, 90);
    EXPECT_EQ(At(probes, kHigh).state, 2);
    // The cloud's top edge, away from her.
    auto cloudTop = [&](const std::string& shot, int frame) {
        const Probe& view = At(probes, frame);
        int top = 1 << 20;
        for (auto [x, y] : Changed(shots + "/before.bmp", shot, view))
            if (std::abs(x - view.x) > 16 || y < view.y - 44) top = std::min(top, y);
        return top;
    };
    const int low = cloudTop(shots + "/low.bmp", kLow), high = cloudTop(shots + "/high.bmp", kHigh);
    ASSERT_LT(low, 1 << 20) << "no cloud in the low shot";
    // Half a pixel a frame for the 70 frames between the shots.
    EXPECT_NEAR(low - high, 35, 3) << "low " << low << ", high " << high;
}

// A crush puff cast at the arena's arrival costs 12 magic: the cloud (type 0 on the enemy list) waits
// 60 px under her place, drawn over her head, for 151 frames; then its lightning finds the crab that has
// come under it, which spins off, and 31 frames on the cloud is gone.
TEST(SpellRun, SCallsACrushPuffWhoseLightningStrikesTheCrabUnderIt) {
    constexpr int kCast = kAfterFadeIn + 2, kWaiting = kCast + 20, kEnd = kCast + 220;
    constexpr int kWaitFrames = 151, kStrikeFrames = 31, kStrikeEvery = 6;
    constexpr int kBoltLeft = -28, kBoltRight = 28;
    const std::string shots = TempDir("crush-shots");
    const std::string script =
        Press(kCast, "S") + EveryFrame(1, kEnd) + TakeShot(shots, kAfterFadeIn) + TakeShot(shots, kWaiting);
    SavedRun save;
    save.items = {11}, save.selected = 11, save.door = demo_level::kArenaStart;
    const std::string log = RunFromSave("crushpuff", script, kEnd, save);
    const std::vector<Probe> probes = ProbesOf(log);
    const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
    EXPECT_EQ(At(probes, 1).item, 11);
    const auto [made, last] = PuffLifeOf(enemies, probes, kEnd);
    ASSERT_GE(made, kCast) << log;
    EXPECT_LE(made, kCast + 2);
    EXPECT_EQ(At(probes, made - 1).magic, 100);
    EXPECT_EQ(At(probes, made).magic, 88);
    EXPECT_EQ(At(probes, kEnd).magic, 88);
    EXPECT_NEAR(last - made, kWaitFrames + kStrikeFrames, 2) << "made " << made << ", last " << last;
    for (int frame = last + 1; frame <= kEnd; ++frame) EXPECT_TRUE(Of(enemies, frame, kPuffType).empty());
    // Nothing is struck while it waits; its first strikes send the crab spinning off under its bolt box.
    const int struck = FirstInState(enemies, kCrab, Crab::kState_SpinOff);
    ASSERT_GT(struck, 0) << "the crab was never struck";
    EXPECT_GE(struck, made + kWaitFrames);
    EXPECT_LE(struck, made + kWaitFrames + kStrikeEvery + 1);
    const std::vector<EnemyLine> crab = Of(enemies, struck, kCrab);
    ASSERT_EQ(crab.size(), 1u);
    const int puffX = At(probes, made).x;
    EXPECT_GE(crab[0].x, puffX + kBoltLeft);
    EXPECT_LE(crab[0].x, puffX + kBoltRight);
    EXPECT_EQ(Of(enemies, struck - 1, kCrab).at(0).health, 1);
    // The cloud in the shot: above her head, over its own width, where nothing was before.
    const Probe& view = At(probes, kWaiting);
    size_t cloud = 0, elsewhere = 0;
    for (auto [x, y] : Changed(ShotFile(shots, kAfterFadeIn), ShotFile(shots, kWaiting), view)) {
        const bool aboveHer = y < view.y - 44 && y >= view.y - 64;
        if (aboveHer && std::abs(x - puffX) <= 32)
            ++cloud;
        else if (aboveHer)
            ++elsewhere;
    }
    EXPECT_GE(cloud, 300u) << "elsewhere " << elsewhere;
}

// The crush puff and the mega puff, one cloud with and without the mega flag, cast in the forms' room,
// where nothing comes under them: each costs its own magic, stays where it was made, 60 px under her
// place, and waits its own time before it bursts for its own time. The burst (anything new under the
// cloud but her) shows only while it strikes and a particle's life after.
TEST(SpellRun, SCallsACrushOrAMegaPuffThatWaitsAndBurstsForItsOwnTimes) {
    constexpr int kCast = kAfterFadeIn + 2;
    const struct {
        uint8_t item;
        int cost, wait, strike;
    } cases[] = {{11, 12, 151, 31}, {12, 20, 181, 91}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.item));
        // Shots while it still waits, late in the burst, and once the last particle's life is over.
        const int waiting = kCast + c.wait - 6, bursting = kCast + c.wait + c.strike - 6,
                  over = kCast + c.wait + c.strike + 45;
        const std::string shots = TempDir("puff-times-" + std::to_string(c.item));
        std::string script = Press(kCast, "S") + EveryFrame(1, over) + TakeShot(shots, kAfterFadeIn);
        for (int frame : {waiting, bursting, over}) script += TakeShot(shots, frame);
        const std::string log =
            RunFromSave("puff-times", script, over, {{c.item}, c.item, 12, 0, kFormsRoomStart});
        const std::vector<Probe> probes = ProbesOf(log);
        const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
        EXPECT_EQ(At(probes, 1).item, c.item);
        const auto [made, last] = PuffLifeOf(enemies, probes, over);
        ASSERT_GE(made, kCast) << log;
        EXPECT_LE(made, kCast + 2);
        EXPECT_EQ(At(probes, made - 1).magic, 100);
        EXPECT_EQ(At(probes, made).magic, 100 - c.cost);
        EXPECT_EQ(At(probes, over).magic, 100 - c.cost);
        EXPECT_NEAR(last - made, c.wait + c.strike, 2) << "made " << made << ", last " << last;
        EXPECT_LT(last, over);
        // Pixels changed since the fade's end under the cloud's drawing, her own body left out.
        const Probe& her = At(probes, made);
        auto burst = [&](int frame) {
            size_t count = 0;
            for (auto [x, y] :
                 Changed(ShotFile(shots, kAfterFadeIn), ShotFile(shots, frame), At(probes, frame)))
                if (y > her.y - 35 && !(std::abs(x - her.x) <= 10 && y >= her.y - 40)) ++count;
            return count;
        };
        EXPECT_EQ(burst(waiting), 0u);
        EXPECT_GE(burst(bursting), 200u);
        EXPECT_EQ(burst(over), 0u);
    }
}

// The mega puff's bolt box is 10 px wider on each side than the crush puff's: cast 40 px left of the low
// mine on the far quay, the mega puff's lightning reaches the mine and takes its health, where the crush
// puff's never does. She stands outside the mine's blast.
TEST(SpellRun, AMegaPuffsLightningReachesAMineThatACrushPuffsMisses) {
    constexpr int kCast = kAfterFadeIn + 2, kStand = 40;
    const struct {
        uint8_t item;
        bool reaches;
    } cases[] = {{11, false}, {12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.item));
        const int kEnd = kCast + (c.reaches ? 181 + 120 : 151 + 31 + 10);
        SavedRun save = InOwnLevel(demo_town::kSceneName, demo_town::kArea, demo_town::kHarbourStart);
        save.items = {c.item}, save.selected = c.item;
        save.at = {{(demo_town::kLowMineX - kStand) << 12, (demo_town::kFloorRow * 16 << 12) - 1}};
        const std::string log = RunFromSave("puff-mine", Press(kCast, "S") + EveryFrame(1, kEnd), kEnd, save);
        const std::vector<Probe> probes = ProbesOf(log);
        const std::vector<EnemyLine> enemies = EnemyLinesOf(log);
        ASSERT_EQ(At(probes, 1).x, demo_town::kLowMineX - kStand);
        int made = 0, firstLoss = 0;
        for (int frame = 1; frame <= kEnd; ++frame) {
            if (!made && !Of(enemies, frame, kPuffType).empty()) made = frame;
            for (const EnemyLine& e : Of(enemies, frame, demo_town::kMineType))
                if (e.x == demo_town::kLowMineX && e.health < 5 && !firstLoss) firstLoss = frame;
        }
        ASSERT_GT(made, 0) << log;
        EXPECT_EQ(At(probes, made).x, demo_town::kLowMineX - kStand);
        if (c.reaches) {
            // Struck by its first strikes, once it stops waiting.
            ASSERT_GT(firstLoss, 0) << "the lightning never reached the mine";
            EXPECT_GE(firstLoss, made + 181);
            EXPECT_LE(firstLoss, made + 181 + 7);
        } else {
            EXPECT_EQ(firstLoss, 0) << "struck at " << firstLoss;
            EXPECT_TRUE(Of(enemies, kEnd, kPuffType).empty()) << "the cloud outlived its burst";
        }
        for (const Probe& p : probes) EXPECT_EQ(p.health, 12) << p.frame;
    }
}

// A potion drunk at health 5 of 12: the world holds still while she drinks, and 45 frames in she is
// healed to the full 12.
TEST(SpellRun, SDrinksAPotionThatHealsHerToTheFull45FramesIn) {
    constexpr int kDrink = 10, kEnd = kDrink + 120;
    const std::string log =
        RunFromSave("potion", Press(kDrink, "S") + EveryFrame(1, kEnd), kEnd, {{1}, 1, 5, 1});
    const std::vector<Probe> probes = ProbesOf(log);
    EXPECT_EQ(At(probes, 1).item, 1);
    int entered = 0;
    for (const Probe& p : probes)
        if (!entered && p.state == 42) entered = p.frame;
    ASSERT_GT(entered, 0) << log;
    // The press sets her state and its entry runs the next frame; 45 frames after that she is healed.
    EXPECT_EQ(At(probes, entered + 45).health, 5);
    EXPECT_EQ(At(probes, entered + 46).health, 12);
    EXPECT_EQ(At(probes, kEnd).state, 2);
    EXPECT_EQ(At(probes, kEnd).health, 12);
}
