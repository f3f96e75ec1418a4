/*
 * Registers the story characters and supplies the helpers they share. One table drives both
 * Install and Uninstall for the entity factory, with the chef handled apart because he is
 * registered with the script machine. StoryClip turns a frame list into a step list plus a
 * descriptor pointing into it, and the StoryNpcs helpers read save flags, toggle visibility and
 * find or face the heroine.
 */
#include "game/script/StoryNpcs.h"

#include <utility>

#include "game/progress/GameData.h"
#include "game/script/ChefNpc.h"
#include "game/script/EspressoMachine.h"
#include "game/script/NpcDwelling.h"
#include "game/script/NpcMarroSpider.h"
#include "game/script/NpcMarrowin.h"
#include "game/script/NpcPuppy.h"
#include "game/script/NpcUncle.h"
#include "game/script/NpcVessa.h"
#include "game/script/QuilloRock.h"
#include "game/script/ScriptMachine.h"
#include "game/script/SquidBossNpc.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameEntity.h"

namespace {

constexpr uint8_t kStoryList = 4;

struct Registration {
    const char* className;
    EntityConstructor construct;
};
constexpr Registration kClasses[] = {
    {"NpcPuppy", &NpcPuppy::Construct},         {"EspressoMachine", &EspressoMachine::Construct},
    {"NpcDwelling", &NpcDwelling::Construct},   {"NpcUncle", &NpcUncle::Construct},
    {"QuilloRock", &QuilloRock::Construct},     {"NpcMarroSpider", &NpcMarroSpider::Construct},
    {"NpcMarrowin", &NpcMarrowin::Construct},   {"NpcVessa", &NpcVessa::Construct},
    {"SquidBossNpc", &SquidBossNpc::Construct},
};

} // namespace

// Both ends are included, and the end test follows the push, so equal ends give one frame.
// Frames(28, 35) gives eight frames; Frames(5, 3) gives 5, 4, 3.
std::vector<int16_t> StoryClip::Frames(int16_t first, int16_t last) {
    std::vector<int16_t> frames;
    const int16_t dir = first <= last ? 1 : -1;
    for (int16_t f = first;; f = int16_t(f + dir)) {
        frames.push_back(f);
        if (f == last) break;
    }
    return frames;
}

std::vector<int16_t> StoryClip::Join(std::vector<int16_t> a, const std::vector<int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

StoryClip::StoryClip(const char* fileName, uint32_t row, const std::vector<int16_t>& frames, int16_t duration,
                     int16_t tail, uint32_t loopFrom) {
    for (int16_t frame : frames) m_steps.push_back({duration, frame});
    // A loopFrom of 0 or past the last frame falls back to the tail step. With five frames and
    // loopFrom 2, the five steps are followed by a jump to step 2, so steps 0 and 1 play once.
    if (loopFrom > 0 && loopFrom < frames.size())
        m_steps.push_back({kAnimStep_Jump, int16_t(loopFrom)});
    else
        m_steps.push_back({tail, 0});
    // Copies at most kAnimFileNameSize - 1 characters; the descriptor starts zeroed, so the name
    // stays terminated.
    for (size_t i = 0; i + 1 < kAnimFileNameSize && fileName[i]; ++i) m_desc.fileName[i] = fileName[i];
    m_desc.paletteRow = row;
    // Taken only after the last push_back, since growing the vector would move the steps. The same
    // pointer is why the class forbids copying.
    m_desc.steps = m_steps.data();
    m_desc.stepCount = uint32_t(m_steps.size());
}

void StoryNpcs::Install() {
    for (const Registration& r : kClasses) EntityFactory::Register(r.className, r.construct);
    ScriptMachine::RegisterActor(ChefNpc::kRecordType, &ChefNpc::Make);
}

void StoryNpcs::Uninstall() {
    for (const Registration& r : kClasses) EntityFactory::Register(r.className, nullptr);
    ScriptMachine::RegisterActor(ChefNpc::kRecordType, nullptr);
}

bool StoryNpcs::StoryBit(uint8_t n) {
    return GameData::Get().TestFlag(kStoryList, n);
}

bool StoryNpcs::ListBit(uint8_t list, uint8_t n) {
    return GameData::Get().TestFlag(list, n);
}

void StoryNpcs::SetHidden(GameEntity& entity, bool hidden) {
    if (hidden)
        entity.flags |= Entity2D::kFlag_Hidden;
    else
        entity.flags &= ~Entity2D::kFlag_Hidden;
}

bool StoryNpcs::HeroineX(const GameEntity& entity, Fixed& x) {
    const FixedVec2* her = entity.environment ? entity.environment->GetPlayerPosition() : nullptr;
    if (!her) return false;
    x = her->x;
    return true;
}

void StoryNpcs::TurnToHeroine(GameEntity& entity) {
    Fixed x = 0;
    // Toggling is enough because IsFacingX has already found the present facing wrong.
    if (HeroineX(entity, x) && !entity.IsFacingX(x)) entity.SetFlipX(!(entity.flags & Entity2D::kFlag_FlipX));
}
