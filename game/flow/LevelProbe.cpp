/*
 * Writes the running game's condition to the log when the scripted input calls its probe handler.
 * Log picks the source from the current state: a menu gives one line and nothing else, a missing
 * level one short line, and a level fills a Fields record that Line formats, followed by lines for
 * whatever else is present. The formatting functions only return strings; Log prints them. Log
 * also keeps static copies of the preload counts and the progress block, so those lines appear
 * only after a change.
 */
#include "game/flow/LevelProbe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/qzLog.h"
#include "engine/input/qzScriptedInput.h"
#include "game/flow/WorldStateWrapper.h"
#include "game/core/Wobble2D.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/LevelPreload.h"
#include "game/gfx/PaletteNode.h"
#include "game/doors/Door.h"
#include "game/pickups/Gem.h"
#include "game/pickups/HealthPickup.h"
#include "game/pickups/TimeBonusDigits.h"
#include "game/pickups/TimeBonusPickup.h"
#include "game/platforms/TrackPlatform.h"
#include "game/bosses/ship/BossShip.h"
#include "game/bosses/spy/BossSpyChemVat.h"
#include "game/core/GameSoundPlayer.h"
#include "game/progress/GameData.h"
#include "game/gfx/EntityList2D.h"
#include "game/world/AiBehavior.h"
#include "game/world/EnemyBase.h"
#include "game/world/EntityFactory.h"
#include "game/world/EntityLayer.h"
#include "game/world/EnvBase.h"
#include "game/world/GameLayer.h"
#include "game/world/PlayerFormManager.h"
#include "game/world/GameEntity.h"
#include "game/world/GameTick.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/Particles2D.h"
#include "game/world/ScriptManager.h"
#include "game/gfx/GuiText.h"
#include "game/ui/LevelPanels.h"
#include "game/ui/MenuEngine.h"
#include "game/ui/TopHud.h"
#include "game/ui/MenuScreen.h"

void LevelProbe::Install() {
    qzScriptedInput::Get().probeHandler = &LevelProbe::Log;
}

// The cast gives null for a state that is no world and also for no state at all, so both look the
// same to the caller as a world without a level. The pointer is borrowed; the world keeps the
// level.
EnvBase* LevelProbe::CurrentLevel() {
    auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
    return state ? state->World().env.get() : nullptr;
}

const ScriptManager* LevelProbe::CurrentScripts() {
    auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
    return state ? state->World().scripts.get() : nullptr;
}

namespace {

// The first entity of class T on her layer standing in the level's current room, or none.
template <class T> const T* FirstInRoom(const EnvBase& env) {
    const GameEntity* heroine = env.playerEntity;
    const RoomRectList* rooms = env.Rooms(env.currentPlayfield);
    // The sign is checked before the conversion, because a room of -1 would turn into index
    // 4294967295.
    const LayerRect* room = rooms && env.currentRoom >= 0 ? rooms->Get(uint32_t(env.currentRoom)) : nullptr;
    auto* layer = heroine ? dynamic_cast<GameLayer*>(heroine->layer) : nullptr;
    if (!room || !layer) return nullptr;
    // First means first in list order, not nearest to her. An entity of a class derived from T
    // also matches, and its position must lie in the room's rectangle.
    for (const EntityList2D& list : layer->lists)
        for (const Entity2D* e = list.head; e; e = e->next) {
            const auto* found = dynamic_cast<const T*>(e);
            if (found && room->Contains(found->position.x, found->position.y)) return found;
        }
    return nullptr;
}

// The entities of class T in every list of her layer.
template <class T> unsigned CountOnHerLayer(const EnvBase& env) {
    // Unlike FirstInRoom this ignores the room, so entities elsewhere on the layer are counted
    // too. Without a heroine, or on a layer that is no GameLayer, the count is 0.
    const GameEntity* heroine = env.playerEntity;
    auto* layer = heroine ? dynamic_cast<GameLayer*>(heroine->layer) : nullptr;
    unsigned count = 0;
    if (!layer) return count;
    for (const EntityList2D& list : layer->lists)
        for (const Entity2D* e = list.head; e; e = e->next)
            if (dynamic_cast<const T*>(e)) ++count;
    return count;
}

} // namespace

int32_t LevelProbe::RoomDoor(const EnvBase& env) {
    const Door* first = FirstInRoom<Door>(env);
    if (!first) return -1;
    // A door with a script id is read from its byte in the level's bank, one with id 0 from its
    // own state. The -1 above also covers having no room or no heroine to search from.
    return first->scriptObjectId ? env.levelBytes.Get(Door::kStateBank, first->scriptObjectId) : first->state;
}

FixedVec2 LevelProbe::RoomTrackPlatform(const EnvBase& env) {
    const TrackPlatform* first = FirstInRoom<TrackPlatform>(env);
    // Converted to fixed point so that Log's FixedToInt gives back -1 -1 for no platform. A
    // platform really standing at that spot would print the same.
    return first ? first->position : FixedVec2{FixedFromInt(-1), FixedFromInt(-1)};
}

std::string LevelProbe::MenuLine(uint32_t frame, int32_t gameState, const MenuEngine& engine) {
    // Each part that may be absent has a substitute, so the line keeps its full set of fields:
    // without a screen, sub is -1, input and elements are 0, and the last five come from a default
    // MenuProbeFields.
    const MenuScreen* screen = engine.Screen();
    const GuiManager* gui = screen ? screen->Gui() : nullptr;
    const MenuProbeFields fields = screen ? screen->Probe() : MenuProbeFields{};
    char line[256];
    // The casts matter: snprintf can't convert its arguments, so each must have the type its
    // format letter names, down to the size_t(0) that stands for no elements under %zu.
    std::snprintf(
        line, sizeof line,
        "MenuProbe: frame %u game %d engine %d screen %u sub %d input %u elements %zu mode %d choice %d "
        "focus %d capture %d particles %d\n",
        frame, gameState, int(engine.GetState()), unsigned(engine.ScreenType()),
        screen ? int(screen->subState) : -1, screen ? unsigned(screen->inputEnabled) : 0u,
        gui ? gui->ElementCount() : size_t(0), int(fields.mode), int(fields.choice), int(fields.focusedTag),
        int(fields.capture), int(fields.particles));
    return line;
}

void LevelProbe::Log(uint32_t frame) {
    if (const auto* menu = dynamic_cast<const MenuEngine*>(GameTick::Get().current.get())) {
        qzPrintf("%s", MenuLine(frame, GameTick::Get().currentState, *menu).c_str());
        return;
    }
    const EnvBase* env = CurrentLevel();
    // From here on the level, the heroine and the camera are used without further checks, so all
    // three must exist.
    if (!env || !env->playerEntity || !env->camera) {
        qzPrintf("LevelProbe: frame %u no level runs\n", frame);
        return;
    }
    const GameEntity& heroine = *env->playerEntity;
    const ScriptManager* scripts = CurrentScripts();
    const PlayerFormManager* player = env->player.get();
    // Her layer's shots and effects: what her spells left in the level.
    auto count = [&](uint32_t role) {
        const EntityList2D* list = heroine.layer ? heroine.layer->GetList(role) : nullptr;
        return list ? unsigned(list->count) : 0u;
    };
    Fields f;
    f.frame = frame;
    f.x = FixedToInt(heroine.position.x);
    f.y = FixedToInt(heroine.position.y);
    f.cameraX = FixedToInt(env->camera->position.x);
    f.cameraY = FixedToInt(env->camera->position.y);
    f.room = env->currentRoom;
    f.playfield = env->currentPlayfield;
    f.fade = env->fadeState;
    f.state = heroine.state;
    f.health = GameData::Get().Health();
    // The form manager may be absent even though the heroine exists; magic, item and control then
    // read 0.
    f.magic = player ? player->magic : 0u;
    f.form = PlayerLiveForm;
    f.item = player ? player->selectedItem : 0u;
    f.projectiles = count(kEntityList_Projectiles);
    f.effects = count(kEntityList_Effects);
    f.gems = GameData::Get().Gems();
    f.dialogue = env->dialogue ? env->dialogue->PageState() : 0u;
    f.conversation = env->dialogue ? env->dialogue->lastConversation : 0u;
    f.scripts = scripts ? scripts->ScriptCount() : 0u;
    f.control = player && player->IsControlEnabled() ? 1u : 0u;
    f.letterbox = env->letterbox.shown;
    f.overlay = env->screenEffects.alpha;
    f.music = env->music.requestedAreaMusic;
    // The slot number is the index: with slot 2 current, this reads the byte at kKeysOffset + 2.
    f.keys = GameData::Get().Block()[GameData::kKeysOffset + GameData::Get().CurrentSlot()];
    f.door = RoomDoor(*env);
    f.level = GameData::Get().Location().levelIndex;
    const FixedVec2 platform = RoomTrackPlatform(*env);
    f.platformX = FixedToInt(platform.x);
    f.platformY = FixedToInt(platform.y);
    f.seals = GameData::Get().MagicSeals();
    f.shipResult = env->levelBytes.Get(0, BossShip::kLevelByteResult);
    f.shipSunk = env->levelBytes.Get(0, BossShip::kLevelByteSunk);
    // Division cuts toward zero, so a shake of less than one pixel either way prints 0. Without a
    // shake the two fields keep their defaults.
    if (const Wobble2D* shake = env->camera->shake) {
        const FixedVec2 offset = shake->GetOffset();
        f.shakeX = offset.x / kFixedOne, f.shakeY = offset.y / kFixedOne;
    }
    // These three count the whole layer, while door and platform look only at the current room.
    f.vats = CountOnHerLayer<BossSpyChemVat>(*env);
    f.hearts = CountOnHerLayer<HealthPickup>(*env);
    f.gemsOut = CountOnHerLayer<Gem>(*env);
    if (auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get())) {
        const WorldBase& world = state->World();
        f.pause = world.flags.pauseMode;
        f.panel = world.subscreen.mode;
        f.cursor = world.subscreen.Cursor();
        f.menu = world.pauseMenu.State();
    }
    qzPrintf("%s", Line(f).c_str());
    // While the area banner runs or the panel shows a name: the banner's countdown and the name.
    const auto* hudView = dynamic_cast<const hud::TopHud*>(env->topHud.view.get());
    auto* state = dynamic_cast<WorldStateWrapper*>(GameTick::Get().current.get());
    auto* panel =
        state ? dynamic_cast<hud::SubscreenPanelView*>(state->World().subscreen.view.get()) : nullptr;
    // The panel's text is looked up only in pause mode 1; in other modes name stays null and only
    // a running banner can cause the line below.
    GuiManager* panelGui = panel && f.pause == 1 ? panel->Panel().Gui() : nullptr;
    const auto* name =
        panelGui ? dynamic_cast<const GuiText*>(panelGui->Element(SubscreenPanel::kId_ItemName)) : nullptr;
    // Either cause is enough, so the other half may be absent: no HUD view prints banner 0 and no
    // name prints empty text.
    if ((hudView && hudView->bannerTimer) || name)
        qzPrintf("UiProbe: frame %u banner %u name %s\n", frame, hudView ? hudView->bannerTimer : 0u,
                 name ? name->Text().c_str() : "");
    // While the achievement popup shows: its frames left, its alpha and its text.
    if (const AchievementPopup* popup = env->banner.get(); popup && popup->text)
        qzPrintf("PopupProbe: frame %u left %u alpha %.3f text %s\n", frame, unsigned(popup->framesLeft),
                 double(popup->alpha), popup->text->Text().c_str());
    // While the level's countdown exists: its frames left, whether it runs, and the time bonuses and
    // their rising digits on her layer.
    if (const CountdownTimer* countdown = env->countdown.get())
        qzPrintf("CountdownProbe: frame %u left %u running %u bonuses %u digits %u\n", frame,
                 unsigned(countdown->framesLeft), unsigned(countdown->running),
                 CountOnHerLayer<TimeBonusPickup>(*env), CountOnHerLayer<TimeBonusDigits>(*env));
    // The level's shop, in a shop level: whether its panel shows, its updates and draws.
    if (const Shop* shop = env->shop.get())
        qzPrintf("ShopProbe: frame %u open %u updates %u draws %u\n", frame, unsigned(shop->open),
                 shop->updates, shop->draws);
    // What the level loads keep prepared: the preload maps' sheets and the ".pal" palettes held, when
    // they change.
    static size_t preloaded[3] = {size_t(-1), 0, 0};
    const size_t preload[3] = {GlobalPreloadMap().size(), LevelPreloadMap().size(),
                               PaletteNode::CacheCount()};
    // The stored counts start with size_t(-1), which no real map size reaches, so the first probe
    // in a level prints; after that, one changed number of the three is enough.
    if (!std::equal(preload, preload + 3, preloaded)) {
        std::copy(preload, preload + 3, preloaded);
        qzPrintf("PreloadProbe: frame %u global %zu level %zu palettes %zu\n", frame, preload[0], preload[1],
                 preload[2]);
    }
    // The sound effects asked for since the last probe, oldest first.
    if (const std::vector<int32_t> sounds = TakePlayedSoundEffects(); !sounds.empty()) {
        std::string line = "SoundProbe: frame " + std::to_string(frame) + " ids";
        for (const int32_t id : sounds) line += " " + std::to_string(id);
        qzPrintf("%s\n", line.c_str());
    }
    // Each layer whose water ripple moves, with the band it moves (whole pixels); each translucent
    // layer, with its water line and its alpha now.
    for (uint32_t n = 0; n < env->layers.count; ++n) {
        const GameLayer* layer = env->LayerAt(n);
        if (!layer) continue;
        if (layer->ripple && layer->ripple->wave.enabled)
            qzPrintf("WaterProbe: frame %u layer %u ripple %d %d\n", frame, n,
                     FixedToInt(layer->ripple->wave.start), FixedToInt(layer->ripple->wave.end));
        if (layer->distanceFade)
            qzPrintf("WaterProbe: frame %u layer %u line %d alpha %u\n", frame, n,
                     FixedToInt(layer->fadeThreshold), unsigned(layer->alpha));
    }
    // The lines below come from the current playfield, whereas the counts above use the layer the
    // heroine is on. Each result goes through %s, so its text is not read as a format, and an
    // empty one prints nothing.
    if (EntityLayer* playfield = env->GetCurrentPlayfield()) {
        qzPrintf("%s", EnemyLines(frame, *playfield).c_str());
        qzPrintf("%s", PickupLines(frame, *playfield).c_str());
        qzPrintf("%s", EmitterLines(frame, *playfield).c_str());
    }
    static uint8_t printed[GameData::kBlockSize];
    static bool anyPrinted = false;
    const uint8_t* block = GameData::Get().Block();
    // The flag forces the first line: printed starts as zeros, and a block that is still all zeros
    // would otherwise look unchanged.
    if (!anyPrinted || ProgressChanged(printed, block, GameData::kBlockSize)) {
        anyPrinted = true;
        // The whole block is copied and printed, including the bytes ProgressChanged ignores, so
        // those are current in the line but don't cause one.
        std::memcpy(printed, block, GameData::kBlockSize);
        qzPrintf("%s", ProgressLine(frame, block, GameData::kBlockSize).c_str());
    }
}

std::string LevelProbe::ProgressLine(uint32_t frame, const uint8_t* block, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line = "ProgressProbe: frame " + std::to_string(frame) + " block ";
    for (size_t i = 0; i < size; ++i) {
        // High half first, so byte 0x3f becomes "3f". Every byte takes two digits without gaps,
        // which puts byte i at digit 2 * i.
        line += kDigits[block[i] >> 4];
        line += kDigits[block[i] & 15];
    }
    return line + "\n";
}

bool LevelProbe::ProgressChanged(const uint8_t* a, const uint8_t* b, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // Bytes 0 to 3 and the play times, four bytes per slot, don't count as progress: a change
        // in byte 3 alone gives false. The play-time range stops short of kPlayTimeOffset + 4 *
        // kSlotCount, so the byte at that offset counts again.
        const bool checksum = i < 4;
        const bool playTime =
            i >= GameData::kPlayTimeOffset && i < GameData::kPlayTimeOffset + 4 * GameData::kSlotCount;
        if (!checksum && !playTime && a[i] != b[i]) return true;
    }
    return false;
}

namespace {

// The lines that lineOf writes for each entity of class T on the two lists, in list order; each list is
// named by its tag.
template <class T, class LineOf>
std::string ListedLines(EntityLayer& layer, const std::pair<uint32_t, char> (&lists)[2], LineOf lineOf) {
    std::string out;
    // The first list is finished before the second begins. A role the layer has no list for is
    // skipped, and so is an entity of another class.
    for (const auto& [role, tag] : lists) {
        const EntityList2D* list = layer.GetList(role);
        for (const Entity2D* e = list ? list->head : nullptr; e; e = e->next)
            if (const auto* entity = dynamic_cast<const T*>(e)) out += lineOf(*entity, tag);
    }
    return out;
}

} // namespace

std::string LevelProbe::EnemyLines(uint32_t frame, EntityLayer& layer) {
    const std::pair<uint32_t, char> lists[] = {{kEntityList_Enemies, 'E'}, {kEntityList_Projectiles, 'P'}};
    return ListedLines<GameEntity>(layer, lists, [frame](const GameEntity& entity, char tag) {
        const auto* enemy = dynamic_cast<const EnemyBase*>(&entity);
        // An entity that is no EnemyBase, or one without an AI, also prints mode 0, so 0 is no
        // proof of a real mode such as VinePotAi::kMode_Asleep.
        const unsigned mode = enemy && enemy->ai ? enemy->ai->mode : 0u;
        char line[160];
        std::snprintf(line, sizeof line,
                      "EnemyProbe: frame %u list %c type %u state %u health %u mode %u x %d y %d\n", frame,
                      tag, unsigned(entity.objectType), unsigned(entity.state), unsigned(entity.health), mode,
                      FixedToInt(entity.position.x), FixedToInt(entity.position.y));
        return std::string(line);
    });
}

std::string LevelProbe::PickupLines(uint32_t frame, EntityLayer& layer) {
    std::string out;
    const EntityList2D* list = layer.GetList(kEntityList_Pickups);
    for (const Entity2D* e = list ? list->head : nullptr; e; e = e->next) {
        const auto* entity = dynamic_cast<const GameEntity*>(e);
        if (!entity) continue;
        char line[128];
        std::snprintf(line, sizeof line, "PickupProbe: frame %u type %u state %u x %d y %d\n", frame,
                      unsigned(entity->objectType), unsigned(entity->state), FixedToInt(entity->position.x),
                      FixedToInt(entity->position.y));
        out += line;
    }
    return out;
}

std::string LevelProbe::EmitterLines(uint32_t frame, EntityLayer& layer) {
    const std::pair<uint32_t, char> lists[] = {{kEntityList_Effects, 'X'}, {kEntityList_ItemGet, 'I'}};
    return ListedLines<ParticleEmitter>(layer, lists, [frame](const ParticleEmitter& emitter, char tag) {
        if (!emitter.particles) return std::string();
        const Particles2D& set = *emitter.particles;
        int32_t box[4] = {0, 0, 0, 0};
        bool any = false;
        for (const Particle2D& p : set.particles) {
            // A particle with lifetime 0 is not live, and its position must not widen the box.
            if (p.lifetime == 0) continue;
            const int32_t x = FixedToInt(p.position.x), y = FixedToInt(p.position.y);
            // The first live particle sets all four edges; starting from the zeros would stretch
            // the box to the origin. Particles at (10, 20) and (4, 30) give 4 20 10 30: least x,
            // least y, greatest x, greatest y. With none live it stays 0 0 0 0.
            if (!any) box[0] = box[2] = x, box[1] = box[3] = y;
            box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            any = true;
        }
        char line[200];
        std::snprintf(
            line, sizeof line,
            "EmitterProbe: frame %u list %c count %u x %d y %d rate %d live %u left %u box %d %d %d "
            "%d\n",
            frame, tag, unsigned(set.capacity), FixedToInt(emitter.position.x),
            FixedToInt(emitter.position.y), int(set.rate), unsigned(set.LiveCount()),
            unsigned(set.emissionCount), box[0], box[1], box[2], box[3]);
        return std::string(line);
    });
}

std::string LevelProbe::Line(const Fields& f) {
    char line[640];
    // The arguments have to follow the order of the words in the format, which isn't the order Log
    // fills them in: level is read right after door but printed after menu. A text too long for
    // the buffer would be cut at 639 characters and lose its newline.
    std::snprintf(
        line, sizeof line,
        "LevelProbe: frame %u heroine %d %d camera %d %d room %d playfield %u fade %u state %d health %u "
        "magic %u form %u item %u projectiles %u effects %u gems %u dialogue %u conversation %u scripts %u "
        "control %u letterbox %u overlay %u music %u keys %u door %d platform %d %d seals %u ship %u %u "
        "pause %u panel %u cursor %u menu %u level %u shake %d %d vats %u hearts %u gemsout %u\n",
        f.frame, f.x, f.y, f.cameraX, f.cameraY, f.room, f.playfield, f.fade, f.state, f.health, f.magic,
        f.form, f.item, f.projectiles, f.effects, f.gems, f.dialogue, f.conversation, f.scripts, f.control,
        f.letterbox, f.overlay, f.music, f.keys, f.door, f.platformX, f.platformY, f.seals, f.shipResult,
        f.shipSunk, f.pause, f.panel, f.cursor, f.menu, f.level, f.shakeX, f.shakeY, f.vats, f.hearts,
        f.gemsOut);
    return line;
}
