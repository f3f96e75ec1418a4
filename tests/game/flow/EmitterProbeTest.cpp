// The probe's lines for the particle emitters of a playfield layer.
#include "game/flow/LevelProbe.h"

#include <gtest/gtest.h>

#include <string>

#include "game/gfx/EntityList2D.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/Particles2D.h"
#include "tests/support/GameEntityTestSupport.h"

namespace {

TEST(EmitterProbe, OneLinePerEmitterOfTheEffectsThenOfTheItemDisplay) {
    entity_test::TestEnv env;
    entity_test::TestLayer layer;
    EXPECT_EQ(LevelProbe::EmitterLines(3, layer), "");

    struct Particle {
        Fixed x, y;
    };
    struct Case {
        uint32_t list;
        uint16_t count;
        int16_t x, y;
        Fixed rate;
        uint16_t left;
        std::vector<Particle> live;
    } const cases[] = {
        // Particles on the box's edges; those a fraction past a whole pixel count at that pixel.
        {kEntityList_ItemGet,
         180,
         300,
         95,
         2048,
         170,
         {{FixedFromInt(250), FixedFromInt(120)},
          {FixedFromInt(310) + 100, FixedFromInt(90)},
          {FixedFromInt(-3) + 2048, FixedFromInt(140) + 4095}}},
        {kEntityList_Effects, 30, 232, 125, 0, 0, {}},
        {kEntityList_Effects, 30, -8, 40, 2048, 0, {{FixedFromInt(-8), FixedFromInt(41)}}},
    };
    for (const Case& c : cases) {
        auto* emitter = new ParticleEmitter(&env, "magic_particle.anm", c.count, 0, &layer);
        emitter->SetPosition(FixedVec2{FixedFromInt(c.x), FixedFromInt(c.y)});
        Particles2D& set = *emitter->particles;
        set.rate = c.rate;
        set.emissionCount = c.left;
        // Live slots spread over the block, the others free.
        for (size_t i = 0; i < c.live.size(); ++i) {
            Particle2D& p = set.particles[i * 7];
            p.lifetime = 10;
            p.position = FixedVec2{c.live[i].x, c.live[i].y};
        }
        set.freeCount = uint16_t(set.capacity - c.live.size());
        layer.lists[c.list].Append(emitter);
    }
    // What is not an emitter has no line.
    layer.lists[kEntityList_Effects].Append(new entity_test::BoxEntity(&env, &layer));

    EXPECT_EQ(
        LevelProbe::EmitterLines(640, layer),
        "EmitterProbe: frame 640 list X count 30 x 232 y 125 rate 0 live 0 left 0 box 0 0 0 0\n"
        "EmitterProbe: frame 640 list X count 30 x -8 y 40 rate 2048 live 1 left 0 box -8 41 -8 41\n"
        "EmitterProbe: frame 640 list I count 180 x 300 y 95 rate 2048 live 3 left 170 box -3 90 310 140\n");
    for (EntityList2D& list : layer.lists) list.DeleteAll();
}

} // namespace
