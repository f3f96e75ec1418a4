// Render groups over the recording device: the instance records appended per frame (capacity,
// visibility, node ranges, the sprite-sheet frames and previous positions) and the description.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/render/qzGpuBuffer.h"
#include "engine/render/qzTexture.h"
#include "tests/engine/particles/ParticleGpuSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using particle_test::Settings;

// Fixture for groups made without a manager or layer. A test attaches an effect to a group, puts
// particles into it by hand, calls Update, which appends the records, and then reads them back
// from the buffer's CPU copy. Tests detach their effects at the end, while group and effects both
// still exist.
class qzParticleRenderGroupTest : public particle_test::GpuTest {
protected:
    // The caller owns the group. The factory returns null for a type it makes no renderer for, and
    // the cast keeps that null.
    static std::unique_ptr<qzParticleRenderGroup> Group(uint32_t capacity, const ParticleGroupDesc& d = {}) {
        return std::unique_ptr<qzParticleRenderGroup>(
            static_cast<qzParticleRenderGroup*>(qzCreateParticleRenderer(nullptr, d, capacity)));
    }

    // With visible false the node still owns live particles but writes no records, which is what
    // the range test relies on.
    static std::unique_ptr<qzParticleEmitterBase> Emitter(qzParticleEffect* effect, bool visible = true) {
        std::unique_ptr<qzParticleEmitterBase> e(qzCreateEmitter(0, effect));
        e->active = 0; // particles come from SpawnLine only
        e->visible = visible ? 1 : 0;
        return e;
    }

    // n particles of the emitter starting at x = first.
    static void Spawn(qzParticleEffect& effect, qzParticleEmitterBase* emitter, uint32_t n, float first) {
        // The positions are not passed to Spawn as an argument: it finds them in this shared
        // scratch, so they must be filled in before the call.
        qzSpawnScratch& s = qzSpawnScratch::Get();
        for (uint32_t i = 0; i < n; ++i) {
            s.positions[i] = {first + float(i), 0.0f, 0.0f};
            s.velocities[i] = kZeroVector;
            s.lifetimes[i] = 5.0f;
        }
        // A failed ASSERT returns from this helper only, and the calling test goes on. ASSERT also
        // needs a function returning void, so the helper cannot hand back the count.
        ASSERT_EQ(effect.Spawn(5.0f, emitter, n, s.velocities, s.lifetimes), n);
    }

    // Needs a buffer, so call it after an Update that wrote something. It stops at used because
    // the copy may hold older records beyond that.
    static std::vector<float> Xs(const qzParticleRenderGroup& g) {
        std::vector<float> xs;
        const auto* v = reinterpret_cast<const ParticleInstanceVertex*>(g.instanceBuffer->WriteCopy());
        for (uint32_t i = 0; i < g.used; ++i) xs.push_back(v[i].position[0]);
        return xs;
    }
};

TEST_F(qzParticleRenderGroupTest, CapacityCapsTheRecordsAndFirstLivePositionsWin) {
    // Room for 5 records against 8 live particles, so the group's capacity is the limit and not
    // the effect's own 10.
    auto g = Group(5);
    // The effect is made with the group's attribute mask, so that its particle set carries the
    // streams the group reads.
    auto effect = Instance(Settings(10, g->GetAttributeMask()));
    effect->SetRenderGroup(g.get());
    auto e = Emitter(effect.get());
    Spawn(*effect, e.get(), 8, 0.0f);
    effect->Update(0.0f);
    ASSERT_NE(g->instanceBuffer, nullptr);
    EXPECT_EQ(g->used, 5u);
    EXPECT_EQ(g->instanceBuffer->vertexCount, 5u);
    EXPECT_EQ(g->instanceBuffer->stride, 84u);
    // The node counts the records written, not its live particles: 5 of 8.
    EXPECT_EQ(e->renderNode->frameParticleCount, 5u);
    EXPECT_EQ(Xs(*g), (std::vector<float>{0, 1, 2, 3, 4}));
    // Full: a second instance writes nothing but keeps the count.
    auto other = Instance(Settings(10, g->GetAttributeMask()));
    // There is no BeginFrame in between, so this effect meets a group whose 5 records are already
    // taken.
    other->SetRenderGroup(g.get());
    auto e2 = Emitter(other.get());
    Spawn(*other, e2.get(), 2, 50.0f);
    other->Update(0.0f);
    EXPECT_EQ(g->used, 5u);
    EXPECT_EQ(e2->renderNode->frameParticleCount, 0u);
    other->SetRenderGroup(nullptr);
    effect->SetRenderGroup(nullptr);
}

TEST_F(qzParticleRenderGroupTest, RangesFollowFirstOccurrenceAndHiddenNodesWriteNothing) {
    auto g = Group(100);
    auto a = Instance(Settings(20, g->GetAttributeMask()));
    auto b = Instance(Settings(20, g->GetAttributeMask()));
    // Distinct serials make the group treat the two effects as different templates. With equal
    // ones they would share a slot, and the slot count and curve rows checked below would not come
    // out.
    a->serial = 1; // no manager: the serials key the template slots
    b->serial = 2;
    a->SetRenderGroup(g.get());
    b->SetRenderGroup(g.get());
    auto first = Emitter(a.get());
    auto hidden = Emitter(a.get(), false);
    auto second = Emitter(a.get());
    auto late = Emitter(b.get());
    // The spawn order is deliberately not the order of creation: the third emitter's particles go
    // in first, so its range has to come first.
    Spawn(*a, second.get(), 2, 10.0f);
    Spawn(*a, hidden.get(), 3, 20.0f);
    Spawn(*a, first.get(), 2, 30.0f);
    Spawn(*b, late.get(), 1, 40.0f);

    // Starts the frame at zero records. Updating a before b then puts b's record after those of a.
    g->BeginFrame();
    a->Update(0.0f);
    b->Update(0.0f);
    EXPECT_EQ(g->used, 5u);
    EXPECT_EQ(Xs(*g), (std::vector<float>{10, 11, 30, 31, 40}));
    // frameCounter2 holds the index of the node's first record: 0 for the two at x 10 and 11, 2
    // for those at 30 and 31, and 4 for the one at 40. The three hidden particles leave no gap.
    EXPECT_EQ(second->renderNode->frameCounter2, 0u);
    EXPECT_EQ(first->renderNode->frameCounter2, 2u);
    EXPECT_EQ(late->renderNode->frameCounter2, 4u);
    EXPECT_EQ(hidden->renderNode->frameParticleCount, 0u);
    EXPECT_EQ(g->frameNodes.count, 3u);
    // Both instances baked their own curve rows: two slots, rows 0 and 12 of a 24-row texture.
    EXPECT_EQ(g->templateSlotCount, 2);
    const auto* v = reinterpret_cast<const ParticleInstanceVertex*>(g->instanceBuffer->WriteCopy());
    // The coordinate is the centre of a row, (row + 0.5) / height. Row 0 of 12 gives 0.5 / 12;
    // once b has added its 12 rows, its first row gives 12.5 / 24.
    EXPECT_FLOAT_EQ(v[0].curveRow, 0.5f / 12.0f) << "written while the texture had one slot";
    EXPECT_FLOAT_EQ(v[4].curveRow, 12.5f / 24.0f);
    EXPECT_FLOAT_EQ(v[4].curveRowStep, 1.0f / 24.0f);
    ASSERT_NE(g->curveTexture, nullptr);
    EXPECT_EQ(g->curveTexture->height, 24u);

    // The next frame starts over.
    g->BeginFrame();
    EXPECT_EQ(g->frameNodes.count, 0u);
    // Only a is updated, so b's record of the last frame must not be counted: 2 + 2 = 4.
    a->Update(0.0f);
    EXPECT_EQ(g->used, 4u);
    // The row is still 0 but the texture is now 24 high, so the coordinate halves. Records
    // therefore have to take the height anew each frame.
    EXPECT_FLOAT_EQ(
        reinterpret_cast<const ParticleInstanceVertex*>(g->instanceBuffer->WriteCopy())[0].curveRow,
        0.5f / 24.0f);
    a->SetRenderGroup(nullptr);
    b->SetRenderGroup(nullptr);
}

TEST_F(qzParticleRenderGroupTest, NinthTemplateDrawsNothingAndIsLoggedOnce) {
    LogCapture log;
    // Far more room than the nine particles need, so that only the limit on templates can hold one
    // back.
    auto g = Group(100);
    std::vector<std::unique_ptr<qzParticleEffect>> effects;
    std::vector<std::unique_ptr<qzParticleEmitterBase>> emitters;
    for (int i = 0; i < 9; ++i) {
        effects.push_back(Instance(Settings(4, g->GetAttributeMask())));
        // Nine different keys, 100 to 108, each claiming a slot of its own in the group. The group
        // has eight, so the last effect gets none.
        effects.back()->templateSlot = 100 + i;
        effects.back()->SetRenderGroup(g.get());
        emitters.push_back(Emitter(effects.back().get()));
        Spawn(*effects.back(), emitters.back().get(), 1, float(i));
    }
    // The second frame shows that the refusal is repeated while the message is not.
    for (int frame = 0; frame < 2; ++frame) {
        g->BeginFrame();
        for (auto& e : effects) e->Update(0.0f);
        EXPECT_EQ(g->used, 8u);
    }
    EXPECT_EQ(g->templateSlotCount, 8);
    int logged = 0;
    // The comparison adds 1 for a line that holds the text and 0 otherwise.
    for (const std::string& line : log.Lines()) logged += line.find("ninth template") != std::string::npos;
    EXPECT_EQ(logged, 1);
    for (auto& e : effects) e->SetRenderGroup(nullptr);
}

TEST(qzSpriteSheetFrame, FrameModes) {
    // The elapsed time is lifetime minus remaining, so a remaining of 0 is the end of the
    // particle's life.
    struct Case {
        uint32_t mode, r, first, cells, count, rate;
        float lifetime, remaining;
        int32_t frame;
    };
    // A count of 0 means all cells. Mode 1 spreads count minus r steps over the life: with count 4
    // and r 2, 0.01 s before the end 2 * 0.995 rounds down to 1, and 1 + 2 + 1 = 4. In the
    // saturated case 4294967295 mod 7 = 3. In the last case the 30000000 steps are held at 65024,
    // and (65024 + 9 + 4) mod 65025 = 12.
    const Case cases[] = {
        {0, 3, 2, 8, 0, 24, 1.0f, 0.5f, 5},  // start frame plus offset
        {1, 0, 0, 8, 0, 24, 1.0f, 0.5f, 4},  // half way through 8 frames
        {1, 2, 1, 8, 4, 24, 2.0f, 0.0f, 5},  // (F + first) mod C only at the end
        {1, 2, 1, 8, 4, 24, 2.0f, 0.01f, 4}, // just before it
        {2, 1, 0, 4, 0, 10, 1.0f, 0.45f, 2}, // 5 frames at 10/s: (5 mod 4) + 1
        {3, 1, 2, 8, 3, 10, 2.0f, 0.0f, 5},  // held at F - 1 + r + first
        {3, 0, 0, 8, 3, 10, 2.0f, 1.95f, 0}, // before the first step
        {4, 0, 0, 8, 3, 10, 2.0f, 1.0f, -1}, // other modes write nothing
        {1, 0, 0, 0, 0, 24, 0.0f, 0.0f, 0},  // no cells, no lifetime
        // Counts and cells that are no powers of two, and the ends of the ranges.
        {2, 5, 3, 12, 7, 24, 10.0f, 3.0f, 8},      // (168 mod 7 + 8) mod 12
        {1, 2, 5, 12, 0, 24, 3.0f, 0.5f, 3},       // (10 * 5 / 6 + 7) mod 12
        {2, 3, 2, 1, 0, 24, 5.0f, 1.0f, 0},        // one cell: always frame 0
        {1, 6, 1, 8, 4, 24, 2.0f, 1.0f, 6},        // a start past the count wraps the span
        {2, 0, 0, 12, 7, 24, 1.0e9f, 0.0f, 3},     // the step count saturates at 2^32 - 1
        {3, 9, 4, 65025, 0, 30, 1.0e6f, 0.0f, 12}, // the largest sheet, held at its last frame
    };
    // EXPECT lets the remaining cases run after a failure, and the message tells which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(SpriteSheetFrame(c.mode, c.r, c.first, c.cells, c.count, c.rate, c.lifetime, c.remaining),
                  c.frame)
            << "mode " << c.mode << " r " << c.r << " remaining " << c.remaining;
}

TEST_F(qzParticleRenderGroupTest, FramesAndPreviousPositionsAreWrittenPerParticle) {
    ParticleGroupDesc d;
    d.frameMode = 3;
    d.framesA.frameRate = 10;
    d.framesA.cells1 = 4;
    d.framesA.cells2 = 2;
    d.framesA.frameCount = 0;
    // Without random frames the table is all zero, so the particle starts at frame 0 and the
    // expected frame depends on time alone.
    d.framesA.frameRandom = 0;
    d.framesB.cells1 = 0; // counts as 1
    // Orient mode 2 together with a motion mode up to 2 makes the group write previous positions.
    // Motion mode 1 takes them from the velocity and the frame time.
    d.orientMode = 2;
    d.motionMode = 1;
    auto g = Group(10, d);
    auto effect = Instance(Settings(10, g->GetAttributeMask()));
    effect->SetRenderGroup(g.get());
    auto e = Emitter(effect.get());
    qzSpawnScratch& s = qzSpawnScratch::Get();
    s.positions[0] = {1.0f, 2.0f, 0.0f};
    s.velocities[0] = {10.0f, 0.0f, 0.0f};
    s.lifetimes[0] = 2.0f;
    ASSERT_EQ(effect->Spawn(2.0f, e.get(), 1, s.velocities, s.lifetimes), 1u);
    effect->Update(0.25f);
    ASSERT_EQ(g->used, 1u);
    const auto* v = reinterpret_cast<const ParticleInstanceVertex*>(g->instanceBuffer->WriteCopy());
    const float x = effect->Set().positions[0].x;
    // Guards the next check: with a velocity near zero, the previous position would equal the
    // current one and prove nothing.
    ASSERT_GT(effect->Set().velocities[0].x, 1.0f);
    // Both values are read after the Update, so this is one step back from the new position. A
    // speed of 10 would put it 2.5 units behind x.
    EXPECT_NEAR(v[0].previous[0], x - effect->Set().velocities[0].x * 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(v[0].previous[1], effect->Set().positions[0].y);
    // elapsed 0.25 s at 10 frames a second: frame 2 of sheet A; sheet B has one cell.
    const float elapsed = v[0].lifetime - effect->Set().remaining[0];
    // Sheet A has 4 * 2 = 8 cells, so the frame is held at 7. It is stored in the record as a
    // float.
    EXPECT_EQ(v[0].frameA, float(std::min(uint32_t(elapsed * 10.0f), 7u)));
    EXPECT_EQ(v[0].frameB, 0.0f);
    effect->SetRenderGroup(nullptr);
}

TEST_F(qzParticleRenderGroupTest, DescriptionRoundTripsAndBuildsFrameTables) {
    ParticleGroupDesc d;
    std::memset(d.textureAName, 'a', sizeof d.textureAName); // no terminator: 63 kept
    std::strcpy(d.textureBName, "spark");
    // Adds bit 0x20 to the attribute mask: 0x17F here, 0x15F once it is cleared below.
    d.perParticleScale = 1;
    d.framesA.cells1 = 4;
    d.framesA.cells2 = 2;
    d.framesA.frameCount = 3;
    d.framesB.cells1 = 2;
    d.framesB.cells2 = 3;
    d.framesB.frameRandom = 2;
    // This and the next two values stand at scattered places in the description, so that a field
    // lost or shifted on the way shows up in the memcmp.
    d.blendMode = 7;
    d.reserved88 = 1.5f;
    d.mappingB.tileHeight = 32.0f;
    auto g = Group(4, d);
    EXPECT_EQ(g->GetAttributeMask(), 0x17Fu);
    EXPECT_EQ(g->GetDescriptionSize(), 236u);
    ParticleGroupDesc out;
    g->GetDescription(reinterpret_cast<uint8_t*>(&out));
    EXPECT_EQ(std::string(out.textureAName), std::string(63, 'a'));
    // The group ends the name by force, so the last byte is the one place where its copy may
    // differ from what was given.
    d.textureAName[63] = '\0';
    EXPECT_EQ(std::memcmp(&out, &d, sizeof d), 0);

    std::set<uint8_t> a(std::begin(g->frameTableA), std::end(g->frameTableA));
    std::set<uint8_t> b(std::begin(g->frameTableB), std::end(g->frameTableB));
    EXPECT_EQ(a, (std::set<uint8_t>{0, 1, 2})) << "frame count bounds table A";
    // 2 * 3 cells are numbered 0 to 5, and the set is sorted, so its last element is the highest
    // frame.
    EXPECT_EQ(*b.rbegin(), 5) << "table B spans all its cells";

    // One cell or random frames off: all zero. Type 2 makes no renderer.
    d.framesA.cells1 = d.framesA.cells2 = 1;
    d.framesB.frameRandom = 0;
    // A new description on a live group must rebuild the tables, not leave the old random frames
    // in them.
    g->SetDescription(reinterpret_cast<const uint8_t*>(&d));
    // The entries are unsigned, so a maximum of 0 means that all of them are 0.
    EXPECT_EQ(*std::max_element(std::begin(g->frameTableA), std::end(g->frameTableA)), 0);
    EXPECT_EQ(*std::max_element(std::begin(g->frameTableB), std::end(g->frameTableB)), 0);
    d.perParticleScale = 0;
    g->SetDescription(reinterpret_cast<const uint8_t*>(&d));
    EXPECT_EQ(g->GetAttributeMask(), 0x15Fu);
    d.type = 2;
    EXPECT_EQ(qzCreateParticleRenderer(nullptr, d, 4), nullptr);
}

// Two groups alike but for the per-particle scale stream, which the second reads (every scale 1):
// the same particles, spawned from the same seed, must give byte-identical instance records in
// every frame mode and previous-position source, for plain and node-relative emitters, and the
// fields a mode leaves alone must keep what the buffer held.
TEST_F(qzParticleRenderGroupTest, WithoutThePerParticleScaleTheRecordsAreThoseOfTheCheckedWalk) {
    struct Motion {
        uint8_t orient, motion;
    };
    // The first pair fails on the orient mode and the last on the motion mode, so these two leave
    // the previous position unwritten. The three between write it, each from another source.
    const Motion motions[] = {{1, 2}, {2, 0}, {2, 1}, {2, 2}, {2, 3}};
    for (uint8_t frameMode = 0; frameMode <= 4; ++frameMode) {
        for (const Motion& m : motions) {
            SCOPED_TRACE(testing::Message() << "frame mode " << int(frameMode) << " orient " << int(m.orient)
                                            << " motion " << int(m.motion));
            ParticleGroupDesc d;
            d.frameMode = frameMode;
            d.orientMode = m.orient;
            d.motionMode = m.motion;
            d.scaleFactorX = 1.5f;
            d.framesA = {1, 10, 4, 2, 1, 5};
            d.framesB = {2, 7, 3, 1, 0, 0};
            // The first group is made before the scale flag is set and the second after it, so the
            // order of these statements is what sets them apart.
            std::unique_ptr<qzParticleRenderGroup> groups[2] = {Group(64, d), nullptr};
            d.perParticleScale = 1;
            groups[1] = Group(64, d);
            // Each group draws its own random start frames. Without the copy the records would
            // differ in their frames for a reason that has nothing to do with the scale.
            std::memcpy(groups[1]->frameTableA, groups[0]->frameTableA, sizeof groups[0]->frameTableA);
            std::memcpy(groups[1]->frameTableB, groups[0]->frameTableB, sizeof groups[0]->frameTableB);

            std::unique_ptr<qzParticleEffect> effects[2];
            std::vector<std::unique_ptr<qzParticleEmitterBase>> emitters;
            for (int k = 0; k < 2; ++k) {
                // Seeded again for each effect, so that both take the same random numbers.
                SeedThreadRandom();
                // Both effects carry the scale stream, though the first group does not ask for it.
                // The particle sets are thus alike and only the groups differ.
                effects[k] = Instance(Settings(64, 0x17F));
                effects[k]->serial = 3;
                effects[k]->SetRenderGroup(groups[k].get());
                auto plain = Emitter(effects[k].get());
                auto relative = Emitter(effects[k].get());
                relative->drawMode = 1; // facing, in world space: written relative to the node
                relative->worldPosition = {5.0f, -6.0f, 7.0f};
                qzSpawnScratch& s = qzSpawnScratch::Get();
                // The shortest lifetime is 0.5 s and the two updates add up to 0.25 s, so all
                // twelve particles are alive in both frames.
                for (uint32_t i = 0; i < 12; ++i) {
                    s.positions[i] = {float(i) * 1.25f, 3.0f - float(i), float(i % 3)};
                    s.velocities[i] = {float(i % 5) - 2.0f, 1.5f, 0.25f * float(i)};
                    s.lifetimes[i] = 0.5f + 0.3f * float(i % 4);
                }
                // The relative node's four particles go in between the plain node's five and
                // three, so the group has to gather the plain node's eight into one range.
                ASSERT_EQ(effects[k]->Spawn(2.0f, plain.get(), 5, s.velocities, s.lifetimes), 5u);
                ASSERT_EQ(effects[k]->Spawn(2.0f, relative.get(), 4, s.velocities + 5, s.lifetimes + 5), 4u);
                ASSERT_EQ(effects[k]->Spawn(2.0f, plain.get(), 3, s.velocities + 9, s.lifetimes + 9), 3u);
                // This first frame also creates the buffer, which has to exist before the pattern
                // can be written into it.
                effects[k]->Update(0.1f);
                ASSERT_EQ(groups[k]->used, 12u);
                // A second frame over a buffer full of a pattern.
                std::memset(groups[k]->instanceBuffer->WriteCopy(), 0xA5,
                            12 * sizeof(ParticleInstanceVertex));
                groups[k]->BeginFrame();
                effects[k]->Update(0.15f);
                ASSERT_EQ(groups[k]->used, 12u);
                emitters.push_back(std::move(plain));
                emitters.push_back(std::move(relative));
            }
            const auto* fast =
                reinterpret_cast<const ParticleInstanceVertex*>(groups[0]->instanceBuffer->WriteCopy());
            const auto* checked =
                reinterpret_cast<const ParticleInstanceVertex*>(groups[1]->instanceBuffer->WriteCopy());
            // Whole records are compared, so fields a mode skips must show the pattern on both
            // sides.
            for (uint32_t i = 0; i < 12; ++i)
                EXPECT_EQ(std::memcmp(&fast[i], &checked[i], sizeof fast[i]), 0) << "vertex " << i;
            // The relative node's particles were moved by its position; the other node's were not.
            const qzParticleSet& set = effects[0]->Set();
            // The x values as they stand and as seen from the node at x = 5. Sets are used because
            // records are grouped by node and need not follow the order of the particle set.
            std::set<float> xs, movedXs;
            for (uint32_t i = 0; i < 12; ++i) {
                xs.insert(set.positions[i].x);
                movedXs.insert(set.positions[i].x - 5.0f);
            }
            // emitters holds plain and relative for the first effect, then the same for the
            // second, so index 1 is the first effect's relative one.
            const uint32_t relativeStart = emitters[1]->renderNode->frameCounter2;
            EXPECT_EQ(emitters[1]->renderNode->frameParticleCount, 4u);
            for (uint32_t i = 0; i < 12; ++i) {
                const bool moved = i >= relativeStart && i < relativeStart + 4;
                EXPECT_EQ((moved ? movedXs : xs).count(fast[i].position[0]), 1u) << "vertex " << i;
            }
            // The pattern is compared as bits, through memcpy, so the test does not depend on how
            // floats compare.
            uint32_t untouched;
            std::memset(&untouched, 0xA5, sizeof untouched);
            uint32_t frameBits;
            std::memcpy(&frameBits, &fast[0].frameA, sizeof frameBits);
            // Modes 0 to 3 overwrite the pattern; mode 4 must leave it.
            EXPECT_EQ(frameBits == untouched, frameMode > 3) << "sheet frames";
            uint32_t previousBits;
            std::memcpy(&previousBits, &fast[0].previous[0], sizeof previousBits);
            // Orient 2 with motion 0, 1 or 2 overwrites the pattern. The pairs {1, 2} and {2, 3}
            // must leave it.
            EXPECT_EQ(previousBits == untouched, m.orient != 2 || m.motion > 2) << "previous positions";
            // Done in each round, since the groups and effects of a round are destroyed at its
            // end.
            for (auto& effect : effects) effect->SetRenderGroup(nullptr);
        }
    }
}

} // namespace
