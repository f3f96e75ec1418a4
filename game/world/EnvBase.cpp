/*
 * Builds, runs and draws one level. AddScenes turns the numbered scene files into layers;
 * BuildRoomsAndRegions then needs those layers to make the rooms, collision, player, camera and
 * spawn grids, in that order. Update is the per-tick path, and fadeState decides whether it runs
 * the whole level or only walks the player through a transition. Doors start a transition by
 * storing a location and setting fadeState, and Update or the state stack completes it. Layers are
 * referred to by number: playfieldList and depthList hold layer numbers, while currentPlayfield,
 * the rooms, the doors and the grids are indexed by position in playfieldList.
 */
#include "game/world/EnvBase.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/core/qzLog.h"
#include "engine/core/qzServices.h"
#include "engine/input/qzScriptedInput.h"
#include "engine/resource/qzResourceHandle.h"
#include "engine/resource/qzResourceManager.h"
#include "game/core/AssetNameTable.h"
#include "game/core/HashNodeCache.h"
#include "game/core/LayerFile.h"
#include "game/gfx/Entity2D.h"
#include "game/gfx/LevelPreload.h"
#include "game/gfx/SceneFile.h"
#include "game/gfx/SpriteBatchRenderer.h"
#include "game/gfx/ScenePaletteNode.h"
#include "game/gfx/ScreenFade.h"
#include "game/progress/GameData.h"
#include "game/world/CollisionLayer.h"
#include "game/world/EntityFactory.h"
#include "game/world/GameStateStack.h"
#include "game/world/GameTick.h"
#include "game/world/LevelObjectSpawn.h"
#include "game/world/LevelScreenRegistry.h"

namespace {

constexpr Fixed kPixel = kFixedOne;

// The fade keeps two channels, and a transition goes on only when both are idle.
bool FadesEnded() {
    const ScreenFade& fade = ScreenFade::Get();
    return fade.mode[0] == ScreenFade::kMode_Idle && fade.mode[1] == ScreenFade::kMode_Idle;
}

// "cave_pf.ts4" -> "cave_pf_pal.scn".
std::string PaletteNameFor(const char* tileSet) {
    std::string name = tileSet ? tileSet : "";
    // Only the last dot cuts, so "a.b.ts4" gives "a.b_pal.scn"; a name without a dot keeps its
    // whole text before the suffix.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name + "_pal.scn";
}

bool Outside(const Rect& r, const FixedVec2& p) {
    return !r.Contains(p);
}

// Whether the resource index holds name: the level's optional files are taken only then, so that a
// data set without them makes no failing reads.
bool InIndex(const char* name) {
    qzResourceManager* manager = qzServices::ResourceManager();
    return manager && name && manager->HasHandle(name);
}

// Acquire, read and release. Only files the resource index holds (those of the loaded paks): a name
// it lacks would only make a failing read and its log line at every level load.
bool GetResourceData(const char* name) {
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager || !name || !manager->HasHandle(name)) return false;
    qzResourceHandle* handle = manager->Acquire(name);
    if (!handle) return false;
    uint32_t size = 0;
    // The release below happens whether or not the read succeeded, so the acquire is always
    // paired; the result tells callers only whether there was data, which they count in
    // preloadReads.
    const bool read = LoadedData(handle, &size) != nullptr;
    manager->Release(handle);
    return read;
}

// One row covers the types first to last, both included. Unused name slots are null.
struct ObjectAssets {
    uint16_t first, last;
    const char* names[EnvBase::kObjectAssetSlots];
};

// The files each level-object type needs, by the sheets its class draws.
constexpr ObjectAssets kObjectAssets[] = {
    {8, 8, {"grimlet.anm", "explode_bombblast.an4", "gs_footfalls.an4", "gs_footfalls_rocky.an4"}},
    {9, 9, {"boss_spy.anm", "boss_spy_attacks.anm", "boss_spy_chemvat.anm", nullptr}},
    {10, 10, {"boss_squid.anm", "mini_squid.anm", nullptr, nullptr}},
    {19, 20, {"archer.anm", nullptr, nullptr, nullptr}},
    {21, 21, {"bat.anm", nullptr, nullptr, nullptr}},
    {22, 22, {"biter_fish.anm", nullptr, nullptr, nullptr}},
    {23, 23, {"knight.anm", nullptr, nullptr, nullptr}},
    {24, 24, {"crab.anm", nullptr, nullptr, nullptr}},
    {25, 25, {"dragonhead.anm", "flames.anm", nullptr, nullptr}},
    {26, 26, {"druid.anm", nullptr, nullptr, nullptr}},
    {27, 27, {"knight.anm", nullptr, nullptr, nullptr}},
    {28, 28, {"mergirl.anm", nullptr, nullptr, nullptr}},
    {30, 30, {"mummy.anm", nullptr, nullptr, nullptr}},
    {31, 31, {"naga.anm", nullptr, nullptr, nullptr}},
    {32, 32, {"orc.anm", nullptr, nullptr, nullptr}},
    {33, 33, {"pincer.anm", nullptr, nullptr, nullptr}},
    {34, 36, {"scarecrow.anm", nullptr, nullptr, nullptr}},
    {37, 38, {"skeleton.anm", "bone.anm", nullptr, nullptr}},
    {39, 39, {"slime.anm", "slime_particle.anm", nullptr, nullptr}},
    {40, 40, {"spider.anm", nullptr, nullptr, nullptr}},
    {41, 42, {"grimlet.anm", "gs_footfalls.an4", nullptr, nullptr}},
    {43, 43, {"vinepot.anm", nullptr, nullptr, nullptr}},
    {44, 44, {"mine.anm", "explode_bombblast.an4", nullptr, nullptr}},
    {82, 83, {"bashblock.anm", "bashblock_pieces.anm", nullptr, nullptr}},
    {90, 90, {"chest_large.anm", nullptr, nullptr, nullptr}},
    {91, 91, {"chest_small.anm", nullptr, nullptr, nullptr}},
    {93, 93, {"dance_spirit.anm", nullptr, nullptr, nullptr}},
    {95, 95, {"drip.anm", nullptr, nullptr, nullptr}},
    {98, 98, {"espresso_machine.anm", nullptr, nullptr, nullptr}},
    {105, 106, {"launcher.anm", nullptr, nullptr, nullptr}},
    {110, 110, {"quillo_rock.anm", nullptr, nullptr, nullptr}},
    {128, 128, {"torch_flame.anm", nullptr, nullptr, nullptr}},
    {141, 145, {"gem_lg.anm", nullptr, nullptr, nullptr}},
    {146, 150, {"gem_med.anm", nullptr, nullptr, nullptr}},
    {151, 155, {"gem_sm.anm", nullptr, nullptr, nullptr}},
    {156, 157, {"health_pickup.anm", nullptr, nullptr, nullptr}},
    {158, 158, {"heart_holder.anm", nullptr, nullptr, nullptr}},
    {159, 160, {"jug.anm", "jug_shard.anm", nullptr, nullptr}},
    {166, 167, {"jug.anm", "jug_shard.anm", nullptr, nullptr}},
};

// Read by the constructor for every level, whatever objects it holds. A name that the resource
// index lacks is passed over and not counted.
constexpr const char* kCommonAssets[] = {
    "tavinka.anm",
    "landing_dust.anm",
    "health_pickup.anm",
    "gem_sm.anm",
    "gem_med.anm",
    "gem_lg.anm",
    "jug.anm",
    "jug_shard.anm",
    "key.anm",
    "magic.anm",
    "air_bubbles.anm",
    "slash_impact2.an4",
    "water_particle.anm",
    "tavinka_normal.anm",
    "popcorn_explosion.anm",
    "tavinka_humorless.anm",
    "letterbox.anm",
    "monkey.anm",
    "elephant.anm",
    "mermaid.anm",
    "master_enemy_palette_1.scn",
};

} // namespace

// Empties the caller's slots first, so the whole array can be read even when the result is 0. The
// first row whose range holds the type decides, and its names are packed to the front: type 37
// returns 2, with the skeleton and bone sheets in slots 0 and 1.
uint32_t EnvBase::ObjectAssetNames(uint32_t type, const char* (&names)[kObjectAssetSlots]) {
    for (const char*& n : names) n = nullptr;
    for (const ObjectAssets& row : kObjectAssets) {
        if (type < row.first || type > row.last) continue;
        uint32_t count = 0;
        for (const char* n : row.names)
            if (n) names[count++] = n;
        return count;
    }
    return 0;
}

void EnvBase::PreloadObjectAssets(uint32_t type) {
    const char* names[kObjectAssetSlots];
    const uint32_t count = ObjectAssetNames(type, names);
    for (uint32_t i = 0; i < count; ++i)
        if (GetResourceData(names[i])) ++preloadReads;
}

void EnvBase::PreloadCommonAssets() {
    for (const char* name : kCommonAssets)
        if (GetResourceData(name)) ++preloadReads;
}

uint32_t EnvBase::PreloadScenePalettes() {
    // Held for the program: the references are never dropped.
    qzResourceManager* manager = qzServices::ResourceManager();
    if (!manager) return 0;
    uint32_t made = 0;
    for (uint32_t i = 1; i < AssetNameTable::kCount; ++i) {
        const char* name = AssetNameTable::Name(i);
        const size_t length = name ? std::strlen(name) : 0;
        // Eight is the length of "_pal.scn"; testing it first keeps the pointer from being moved
        // to before the start of a shorter name.
        const bool palette = length >= 8 && strcasecmp(name + length - 8, "_pal.scn") == 0;
        if (!palette && !(name && strcasecmp(name, kWhitePalette) == 0)) continue;
        if (!manager->HasHandle(name)) continue; // absent from the paks: nothing to hold
        ScenePaletteNode* node = nullptr;
        if (AcquirePaletteByName(node, name)) ++made;
    }
    return made;
}

EnvBase::EnvBase(LevelWorldFlags* owner, MusicPlayer* musicPlayer)
    : world(owner), music(musicPlayer ? *musicPlayer : MusicPlayer::Shared()) {
    ScreenFade& fade = ScreenFade::Get();
    // The brightness left by the previous screen chooses the fade: a fully white screen opens from
    // white, and anything else opens from black. fadeState must match, because Update waits for it
    // before it shows the area title.
    if (fade.brightness[0] == ScreenFade::kWhite) {
        fade.StartBoth(ScreenFade::kMode_FromWhite, ScreenFade::kStandardFrames, ScreenFade::kWhite);
        fadeState = kFade_InFromWhite;
    } else {
        fade.StartBoth(ScreenFade::kMode_FromBlack, ScreenFade::kStandardFrames, ScreenFade::kBlack);
        fadeState = kFade_InFromBlack;
    }
    levelBytes.Clear();
    dialogue = DialogueManager::Create(this);
    // The GUI calls back through a plain function pointer, so the level is stored as the owner and
    // GuiEventCallback casts it back to EnvBase.
    gui.owner = this;
    gui.callback = &EnvBase::GuiEventCallback;
    GuiManager::SetCurrent(&gui);
    if (InIndex(kWhitePalette)) AcquirePaletteByName(whitePalette, kWhitePalette);
    // Without its sheet the icon still exists, drawing nothing.
    const bool pauseArt = InIndex(kPauseSheet) && InIndex(kHudPalette);
    pauseIcon = std::make_unique<GameEntity>(this, nullptr,
                                             pauseArt ? uint32_t(AssetNameTable::Find(kPauseSheet)) : 0u,
                                             pauseArt ? uint32_t(AssetNameTable::Find(kHudPalette)) : 0u);
    pauseIcon->position = pauseIcon->previousPosition =
        FixedVec2{FixedFromInt(kPauseIconX), FixedFromInt(kPauseIconY)};
    pauseIcon->flags |= Entity2D::kFlag_Hidden;
    PreloadCommonAssets();
    // The drawn HUD and bars, when the interface code has installed them; they use the preloads.
    const LevelScreenRegistry& screens = LevelScreenRegistry::Get();
    if (screens.topHud) topHud.view = screens.topHud(*this);
    if (screens.letterbox) letterbox.view = screens.letterbox(*this);
}

EnvBase::~EnvBase() {
    // The conversation's boxes and elements joined gui, which goes before it otherwise.
    dialogue.reset();
    // The HUD's banner is in gui too.
    topHud.view.reset();
    letterbox.view.reset();
    // Queued entities still know their layers: they go while the layers live.
    ProcessDeleteQueue();
    // This pointer refers to the form that belongs to player, so it is cleared before player goes.
    playerEntity = nullptr;
    player.reset();
    // The layers delete their entities; queued ones go with the scene.
    layers.DeleteAll();
    pauseIcon.reset();
    if (!camera) qzPrintf("\nNo Camera to delete...\n");
    // The spawn list and the grids were built with the camera's pointer, so they go before the
    // camera does.
    spawnList.reset();
    grids.clear();
    camera.reset();
    collision.reset();
    countdown.reset();
    if (shop) {
        qzPrintf("deleting Shop\n");
        shop.reset();
    }
    qzPrintf("EnvBase::~EnvBase() Entities deleted...\n");
    banner.reset();
    // Another level may have made its own GUI current by now; only this level's pointer is
    // withdrawn.
    if (GuiManager::Current() == &gui) GuiManager::SetCurrent(nullptr);
    overlays.DeleteAll();
    // The two palettes are shared nodes: the level gives back its reference with Drop and must not
    // delete them.
    for (ScenePaletteNode** node : {&hudPalette, &whitePalette}) {
        if (*node) (*node)->Drop();
        *node = nullptr;
    }
}

// Tells a layer's kind from marks in its file name. The tests are case-sensitive and the first hit
// wins, so a name holding both "_pf" and "fog.lyr" is a playfield. A null name is treated as an
// empty one and ends as unknown.
int32_t EnvBase::GetLayerKind(const char* name) {
    if (!name) name = "";
    if (std::strstr(name, "_pf")) return kKind_Playfield;
    if (std::strstr(name, "_mf") || std::strstr(name, "_mg")) return kKind_Midground;
    if (std::strstr(name, "_msk")) return kKind_Mask;
    if (std::strstr(name, "_nbg")) return kKind_NearBackground;
    if (std::strstr(name, "_bg")) return kKind_Background;
    if (std::strstr(name, "fog.lyr")) return kKind_Fog;
    if (std::strstr(name, "_bbd")) return kKind_Billboard;
    qzPrintf("Unknown layer type: \"%s\"\n", name);
    return kKind_Unknown;
}

// Maps a door kind, less 5, to the asset index of a scene. Kinds 5 to 13 give 188 to 196 and kinds
// 14 to 35 give 198 to 219, so 197 is skipped. Kind 23 and an index outside 0 to 30 give 0, which
// UseDoor takes as no level.
uint16_t EnvBase::DoorKindToSceneIndex(int32_t index) {
    if (index < 0 || index > 30) return 0;
    const int32_t kind = index + 5;
    if (kind <= 13) return uint16_t(183 + kind);
    if (kind == 23) return 0;
    return uint16_t(184 + kind);
}

uint32_t EnvBase::AddScenes(const char* prefix) {
    qzResourceManager* manager = qzServices::ResourceManager();
    // The layers and the lists that number them are emptied together, because a list entry left
    // over would point past the layers. It runs before a build and again when a broken playfield
    // cancels one.
    const auto dropLayers = [this] {
        layers.DeleteAll();
        layerKinds.clear();
        layerNames.clear();
        playfieldList.clear();
        depthList.clear();
        fogLayer = nullptr;
    };
    dropLayers();
    if (!manager || !prefix) return 0;
    // A playfield that cannot be read leaves the level without its rooms: none of it is built.
    std::string brokenPlayfield;

    std::vector<std::string> found;
    bool previousFound = true;
    for (uint32_t n = 0;; ++n) {
        // Numbers 0 and 1 are both tried whatever the result; from 2 on, the first gap ends the
        // search. With scenes 0, 1 and 2 present, 3 is tried and missed, and the loop stops at 4.
        if (n >= 2 && !previousFound) break;
        char name[kResourceNameMax];
        std::snprintf(name, sizeof(name), "%s%u.scn", prefix, n);
        previousFound = manager->HasHandle(name);
        if (previousFound) found.push_back(name);
        if (n > 64) break; // a runaway index ends the search
    }
    // The marks are looked for anywhere in the prefix and only the first match counts, so a name
    // with both "town" and "field" sets town alone.
    if (std::strstr(prefix, "town"))
        screenEffects.town = 1;
    else if (std::strstr(prefix, "forest"))
        screenEffects.forest = 1;
    else if (std::strstr(prefix, "field"))
        screenEffects.field = 1;
    // These levels need the sheets of types that are named here by hand, in addition to those
    // SpawnLayerObjects preloads from the object records.
    if (std::strstr(prefix, "ambush")) {
        for (uint32_t type : {32u, 36u}) PreloadObjectAssets(type);
        if (GetResourceData("tavinka_normal.anm")) ++preloadReads;
    } else if (std::strstr(prefix, "lab2")) {
        for (uint32_t type : {32u, 36u, 30u, 19u, 39u, 27u}) PreloadObjectAssets(type);
    }

    const bool deepNear = std::strstr(prefix, "intro") || std::strstr(prefix, "finalboss");
    // Depth and scale run on through all scenes of the level and are not reset for each file, so
    // the order of scenes and of layer slots fixes the stacking. From -32 pixels a first playfield
    // lies at -224, a mask after it at -226 and the next playfield at -418.
    Fixed depth = -32 * kPixel;
    Fixed runningScale = kFixedOne;
    GameData& data = GameData::Get();
    for (const std::string& sceneName : found) {
        qzResourceHandle* handle = manager->Acquire(sceneName.c_str());
        // The slot stays in m_scenes, so the scene's handle is held beyond this loop, unlike the
        // layer handles below, which are released once their header has been read.
        m_scenes.push_back(std::make_unique<qzResourceHandleSlot>());
        m_scenes.back()->Hold(manager, handle);
        GameLocation location = data.Location();
        // A level index of 255 is replaced by the table index of the scene's name, compared
        // without regard to case. Once it is set, the later scenes of the level leave it alone.
        if (location.levelIndex == 255) {
            for (uint32_t i = 0; i < kSceneSearchLimit; ++i) {
                if (strcasecmp(AssetNameTable::Name(i), sceneName.c_str()) == 0) {
                    location.levelIndex = uint8_t(i);
                    data.SetLocation(location);
                    break;
                }
            }
        }
        uint32_t size = 0;
        const uint8_t* bytes = LoadedData(handle, &size);
        SceneFile scene;
        if (!scene.Open(bytes, size, sceneName.c_str())) continue;
        for (uint32_t k = 0; k < SceneFile::kLayerSlots; ++k) {
            const uint16_t asset = scene.LayerAsset(k);
            if (asset == 0) continue;
            const char* layerName = AssetNameTable::Name(asset);
            if (!layerName || !*layerName) {
                qzPrintf("EnvBase(ERROR) : scene %s names layer asset %u, which has no name\n",
                         sceneName.c_str(), asset);
                continue;
            }
            const int32_t kind = GetLayerKind(layerName);
            // Kinds outside the range from playfield to fog build no layer, so they take no number
            // either.
            if (kind < kKind_Playfield || kind > kKind_Fog) continue;
            // The layer's palette comes from its tile set's name.
            qzResourceHandle* layerHandle = manager->Acquire(layerName);
            uint32_t layerSize = 0;
            LayerFile file;
            // The size is filled by the read: it must be taken before it is passed on.
            const uint8_t* layerBytes = LoadedData(layerHandle, &layerSize);
            bool readable = file.Open(layerBytes, layerSize, layerName);
            if (readable && (file.Width() == 0 || file.Height() == 0)) {
                qzPrintf("EnvBase(ERROR) : layer %s has a map of %u x %u blocks: nothing to build\n",
                         layerName, unsigned(file.Width()), unsigned(file.Height()));
                readable = false;
            }
            if (layerHandle) manager->Release(layerHandle);
            if (!readable) {
                // An unreadable playfield cancels the whole level after the loop, and the first
                // such name is kept for the message. An unreadable layer of another kind is simply
                // left out.
                if (kind == kKind_Playfield && brokenPlayfield.empty()) brokenPlayfield = layerName;
                continue;
            }
            ScenePaletteNode* palette = nullptr;
            // A layer without a tile set keeps a null palette, which the code below allows for.
            if (!AssetNameTable::IsNoFile(file.TileSetAsset()))
                AcquirePaletteByName(palette,
                                     PaletteNameFor(AssetNameTable::Name(file.TileSetAsset())).c_str());

            auto* layer = new GameLayer(layerName, palette, kind == kKind_Playfield);
            // Gives back the reference taken a few lines above; the local pointer must not be used
            // after this.
            if (palette) palette->Drop();
            // The scene stores 16 fraction bits and the level works with 12, so 65536 becomes
            // 4096, which is 1.0.
            const Fixed h = scene.Horizontal(k) >> 4, v = scene.Vertical(k) >> 4;
            // Read before the layer is appended, so it is the index the layer is about to get in
            // layers, layerKinds and layerNames.
            const uint8_t number = uint8_t(layers.count);
            layer->depthOverride = 1;
            switch (kind) {
            case kKind_Playfield:
                depth -= 192 * kPixel;
                layer->parallaxScale = FixedVec2{runningScale, runningScale};
                // Each playfield is drawn at nine tenths of the one before: 4096, then 3686, then
                // 3317. The step comes after this playfield has taken its own scale, so masks and
                // midgrounds that follow it already use the next one.
                runningScale = FixedMulRound(runningScale, 3686);
                layer->active = 1;
                playfieldList.push_back(number);
                depthList.push_back(number);
                break;
            case kKind_Mask: {
                depth -= 2 * kPixel;
                layer->parallaxScale = FixedVec2{runningScale, runningScale};
                layer->active = 0;
                // The vertical value is an opacity here, mapped to 0 to 31: 4096 gives 31 and 2048
                // gives 15. A mask that is not fully opaque also fades by distance; its target may
                // stay negative, and SetLayerAlpha raises it to 0 when it applies it.
                const int32_t a = int32_t((int64_t(v) * 31) >> 12);
                layer->alpha = uint32_t(a < 0 ? 0 : a);
                if (a != 31) {
                    layer->distanceFade = 1;
                    layer->fadeTarget = a;
                }
                // The size is read before the push, so the number is this layer's own place in
                // depthList plus 10. A mask right after the first playfield gets 11.
                layer->scriptLayer = int32_t(depthList.size()) + 10;
                depthList.push_back(number);
                break;
            }
            case kKind_Midground:
                depth -= 2 * kPixel;
                // A midground's scales are relative to the playfield scale reached so far, whereas
                // a near background below uses the scene's values as they are.
                layer->parallaxScale =
                    FixedVec2{FixedMulRound(h, runningScale), FixedMulRound(v, runningScale)};
                depthList.push_back(number);
                break;
            case kKind_NearBackground:
                layer->parallaxScale = FixedVec2{h, v};
                depth -= (deepNear ? 50 : 2) * kPixel;
                if (std::strstr(layerName, "intro_ambush_nbg3")) layer->alpha = 24;
                layer->SetBlend(2, 3, 2, 4);
                depthList.push_back(number);
                break;
            case kKind_Background:
                // With a scale of zero the camera terms of the layer's conversion cancel, so the
                // layer stands still on the screen. It is not entered in depthList, so neither the
                // camera attachment nor the playfield layout touches it.
                layer->parallaxScale = FixedVec2::kZero;
                depth -= 2 * kPixel;
                break;
            case kKind_Fog:
                layer->parallaxScale = FixedVec2{runningScale, runningScale};
                layer->alpha = 15;
                layer->SetBlend(2, 1, 2, 1);
                qzPrintf("Fog: %s (%f, %f)\n", layerName, double(h) / 4096.0, double(v) / 4096.0);
                // Fog is reached through this pointer and not through depthList. Its depth starts
                // at 0 and is set against the current playfield by LayOutPlayfields and
                // UpdatePlayfieldChange.
                fogLayer = layer;
                break;
            default:
                break;
            }
            layer->depthOverrideValue = kind == kKind_Fog ? 0u : uint32_t(depth);
            layer->playerInfo = &playerInfo;
            // The three appends belong together: one layer number has to find the layer, its kind
            // and its name.
            layers.Append(layer);
            layerKinds.push_back(kind);
            layerNames.push_back(layerName);
        }
    }
    if (!brokenPlayfield.empty()) {
        qzPrintf("EnvBase(ERROR) : the playfield %s of level %s cannot be read: the level is not built\n",
                 brokenPlayfield.c_str(), prefix);
        dropLayers();
        return 0;
    }
    if (playfieldList.empty()) {
        qzPrintf("  void EnvBase::AddScenes()\n");
        qzPrintf("----------------------------------------\n");
    }
    return layers.count;
}

bool EnvBase::LoadLevelByAssetIndex(uint32_t index) {
    PlayerControlByte = 1;
    const char* name = index < AssetNameTable::kCount ? AssetNameTable::Name(index) : nullptr;
    const size_t length = name ? std::strlen(name) : 0;
    // Five characters are the least that hold one digit and ".scn"; shorter names would make the
    // subtraction for the prefix wrap.
    if (length < 5 || strcasecmp(name + length - 4, ".scn") != 0) {
        qzPrintf("EnvBase(ERROR) : level index %u is not a scene\n", index);
        return false;
    }
    // Drops the digit and the extension, so "cave0.scn" gives "cave" and AddScenes can look for
    // the numbered files itself. This expects a single digit before the extension.
    const std::string prefix(name, length - 5);
    qzPrintf("level to load is: %s\n", prefix.c_str());
    AddScenes(prefix.c_str());
    LoadPreloadGroup(0);
    LoadPreloadGroup(index);
    // The sprites' draw is made ready while the level loads, not on their first frame.
    SpriteBatchRenderer::RequestDrawWarmup();
    // True says only that the index named a scene. A level that got no playfield is refused later
    // by BuildRoomsAndRegions.
    return true;
}

bool EnvBase::BuildRoomsAndRegions() {
    if (playfieldList.empty()) {
        qzPrintf("EnvBase(ERROR) : the level has no playfield: no rooms, player or camera\n");
        return false;
    }
    LayerAt(playfieldList[0])->parallaxScale = FixedVec2{kFixedOne, kFixedOne};
    for (uint32_t n = 0; n < layers.count; ++n) {
        const int32_t kind = LayerKind(n);
        if (kind < kKind_Playfield || kind > kKind_Midground) continue;
        GameLayer* layer = LayerAt(n);
        layer->parallaxExtent = FixedVec2::kZero;
        layer->scaleOffsetsActive = 1;
        layer->followScaleX = layer->followScaleY = 1;
    }
    m_rooms.clear();
    m_doors.clear();
    // Rooms and doors are kept per playfield, in the order of playfieldList, so they are indexed
    // with currentPlayfield and not with a layer number.
    m_rooms.resize(playfieldList.size());
    m_doors.resize(playfieldList.size());
    for (size_t i = 0; i < playfieldList.size(); ++i) {
        GameLayer* layer = LayerAt(playfieldList[i]);
        const LayerFile& file = layer->tileLayer.File();
        qzPrintf("Loading rects for layer %s\n", layerNames[playfieldList[i]].c_str());
        m_rooms[i].LoadFrom(file, false, layerNames[playfieldList[i]].c_str());
        m_doors[i].LoadFrom(file, true, layerNames[playfieldList[i]].c_str());
    }
    // One collision layer, built from the first playfield, serves the level.
    collision = std::make_unique<Zd::CollisionLayer>(layerNames[playfieldList[0]].c_str());
    // A type set named but missing or refused leaves it open everywhere: she would fall through every floor.
    if (collision->TypeCount() == 0 &&
        !AssetNameTable::IsNoFile(LayerAt(playfieldList[0])->tileLayer.File().TileTypeAsset())) {
        qzPrintf("EnvBase(ERROR) : playfield %s has no usable tile types: the level is not built\n",
                 layerNames[playfieldList[0]].c_str());
        return false;
    }

    // A player that exists already is kept, and with her currentPlayfield. Otherwise the saved
    // playfield is checked first, because CreatePlayer indexes the rooms and doors with it.
    if (!player) {
        const GameLocation location = GameData::Get().Location();
        currentPlayfield = location.playfield;
        if (currentPlayfield >= playfieldList.size()) {
            qzPrintf("EnvBase(ERROR) : playfield %u past the %zu playfields, playfield 0 instead\n",
                     currentPlayfield, playfieldList.size());
            currentPlayfield = 0;
        }
        CreatePlayer();
    }
    camera = std::make_unique<LevelCamera>();
    // The camera holds the address of playerPoint, so it follows her only as far as SyncPlayerInfo
    // keeps that copy up to date.
    camera->heroine = &playerPoint;
    camera->position = LevelCamera::TargetFor(playerPoint);
    // The room supplies the camera's bounds, so it has to be chosen before the clamp in the next
    // step.
    SelectRoomAt(true);
    camera->Clamp();

    // The rectangles below are given the address of this camera's position; a camera made anew
    // would need new rectangles as well.
    const FixedVec2* anchor = &camera->position;
    spawnList = std::make_unique<LevelSpawnList>(&regionGroup, camera.get());
    regionGroup.spawnList = spawnList.get();
    // The layers attach with the scales of the scene, whichever playfield she starts on: a layer that
    // follows its scale is anchored at the view's centre, so the first layout makes hers scroll one to
    // one with the camera.
    for (uint8_t n : depthList) LayerAt(n)->AttachCamera(*camera);
    // The region group has raw pointers to grids that the grids vector owns, so both lists are
    // cleared and refilled together.
    grids.clear();
    regionGroup.grids.clear();
    for (size_t i = 0; i < playfieldList.size(); ++i) {
        GameLayer* layer = LayerAt(playfieldList[i]);
        auto grid = std::make_unique<LevelSpawnGrid>(layer, camera.get());
        InitSpawnGrid(*grid, m_rooms[i].Get(0), layer->tileLayer.File());
        regionGroup.grids.push_back(grid.get());
        grids.push_back(std::move(grid));
    }
    // The sizes are a 256 x 192 view widened on every side by 64, 250 and 500 pixels: 256 + 2 * 64
    // = 384 and 192 + 2 * 64 = 320. DespawnOutside uses the near one for background objects and
    // the far one for the other lists it walks.
    nearRect = ActivationRect::Make(anchor, -64, -64, 384, 320);
    farRect = ActivationRect::Make(anchor, -250, -250, 756, 692);
    outerRect = ActivationRect::Make(anchor, -500, -500, 1256, 1192);
    // Comes after the grids because AddPendingSpawn files into them and refuses while they are
    // missing.
    SpawnLayerObjects();
    if (qzResourceManager* manager = qzServices::ResourceManager(); manager && InIndex(kHudPalette)) {
        hudPaletteScene.Hold(manager, manager->Acquire(kHudPalette));
        if (!hudPalette) AcquirePaletteByName(hudPalette, kHudPalette);
    }
    m_built = true;
    return true;
}

void EnvBase::InitSpawnGrid(SpatialGrid2D& grid, const LayerRect* whole, const LayerFile& file) {
    // The grid covers room 0, or the map when room 0 holds no place; never more cells than the map has
    // blocks (one more each way for an origin between blocks), whatever the rectangle claims.
    const int64_t cell = int64_t(SpatialGrid2D::kCellPixels) * kPixel;
    // Room 0 counts only with a positive width and height. The extents are taken in 64 bits, as
    // the distance between two far corners may not fit in a Fixed.
    const bool room = whole && whole->right > whole->left && whole->bottom > whole->top;
    const FixedVec2 origin = room ? FixedVec2{whole->left, whole->top} : FixedVec2{};
    const int64_t width = room ? int64_t(whole->right) - whole->left : int64_t(file.Width()) * cell;
    const int64_t height = room ? int64_t(whole->bottom) - whole->top : int64_t(file.Height()) * cell;
    // Rounds up, so an extent of two and a half cells takes 3, and then limits the result to the
    // map's blocks plus one.
    const auto cells = [&](int64_t extent, uint32_t blocks) {
        return uint32_t(std::min<int64_t>((extent + cell - 1) / cell, int64_t(blocks) + 1));
    };
    grid.Init(cells(width, file.Width()), cells(height, file.Height()), origin);
}

// The standing point of a door: halfway across and one pixel above the bottom edge.
void EnvBase::DoorRectPoint(const LayerRect& rect, Fixed& x, Fixed& y) const {
    x = FixedWrapAdd(rect.left, rect.right) / 2;
    y = FixedWrapSub(rect.bottom, kPixel);
}

void EnvBase::CreatePlayer() {
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    const RoomRectList& doors = m_doors[currentPlayfield];
    const RoomRectList& rooms = m_rooms[currentPlayfield];
    const LayerRect* whole = rooms.Get(0);
    // A saved point is trusted only inside room 0 of this playfield. Outside it the point is
    // marked unset, which sends it through the door placement below.
    if (location.x != GameData::kUnsetCoordinate && whole && !whole->Contains(location.x, location.y)) {
        qzPrintf("EnvBase(ERROR) : start (%d, %d) outside room 0, placed by the door instead\n",
                 location.x >> 12, location.y >> 12);
        location.x = location.y = GameData::kUnsetCoordinate;
    }
    if (location.x == GameData::kUnsetCoordinate) {
        // location.room numbers a door, not a room. The fallbacks run from the named door to door
        // 0, then to the middle of room 0 and last to the origin.
        const LayerRect* door = doors.Get(location.room);
        if (!door) {
            qzPrintf("EnvBase(ERROR) : room %u past the %u doors, room 0 instead\n", location.room,
                     doors.Count());
            location.room = 0;
            door = doors.Get(0);
        }
        if (door) {
            DoorRectPoint(*door, location.x, location.y);
        } else if (whole) {
            location.x = FixedWrapAdd(whole->left, whole->right) / 2;
            location.y = FixedWrapAdd(whole->top, whole->bottom) / 2;
        } else {
            location.x = location.y = 0;
        }
        // Stored back so that RestartAtCheckpoint finds a real point and not the unset mark.
        data.SetLocation(location);
    }
    // The form's entity stands on the layer the slot's playfield byte numbers.
    const uint32_t layerNumber = location.playfield < layers.count ? location.playfield : playfieldList[0];
    player = std::make_unique<PlayerFormManager>(this, LayerAt(layerNumber), location.x, location.y);
    // A copy of player->form. A player update may change the form, so the copy is read again after
    // each one.
    playerEntity = player->form;
    playerPoint = FixedVec2{location.x, location.y};
    SyncPlayerInfo();
}

void EnvBase::PlaceSpawn(GameLayer* layer, int32_t playfield, const LevelObjectRecord& record) {
    if (playfield >= 0) {
        const RoomRectList& doors = m_doors[size_t(playfield)];
        const Fixed x = FixedFromInt(record.x), y = FixedFromInt(record.y);
        for (uint32_t d = 0; d < doors.Count(); ++d) {
            const LayerRect& zone = *doors.Get(d);
            // The first spawn zone holding the object takes it, and the zone then decides when it
            // appears. This comes before the type check, so an object in a zone is handed over
            // whatever its type.
            if (zone.kind != kDoor_SpawnZone || !zone.Contains(x, y)) continue;
            // Packs the zone into three words: left and top, right and bottom, then kind, target,
            // value and flags at bits 0, 16, 32 and 48. The coordinates go through uint32_t first,
            // since a negative one would otherwise spread its sign over the upper half.
            const uint64_t words[3] = {uint64_t(uint32_t(zone.left)) | uint64_t(uint32_t(zone.top)) << 32,
                                       uint64_t(uint32_t(zone.right)) | uint64_t(uint32_t(zone.bottom)) << 32,
                                       uint64_t(zone.kind) | uint64_t(zone.target) << 16 |
                                           uint64_t(zone.value) << 32 | uint64_t(zone.flags) << 48};
            layer->AddObjectToZone(this, d, words, record);
            return;
        }
    }
    const uint32_t type = record.type;
    if (type < 1 || type > EntityFactory::kMaxType) return;
    // The multi-part boss and the interactive prop exist from the start, on any layer.
    if (type == kType_Boss) {
        // The list is the one named here and not the one in the type's row, and no spawn stands
        // behind the entity. The same holds for the prop below.
        EntityFactory::CreateAtOnce(record, this, layer, kEntityList_Enemies);
        return;
    }
    if (type == kType_Prop) {
        EntityFactory::CreateAtOnce(record, this, layer, kEntityList_Scripted);
        return;
    }
    if (type == 29 || type == 59 || type == 97 || (type >= 161 && type <= 165) ||
        (type >= 168 && type <= 170) || (type >= 179 && type <= 222))
        return; // script actions and actors
    if (type == 51 || type == 70) npcTypeFlag = 1;
    if (type >= 34 && type <= 36 && GetResourceData("scarecrow.anm")) ++preloadReads;
    // The result is dropped on purpose of the rule in AddPendingSpawn: a layer that is not a
    // playfield has no grid, so its ordinary objects make nothing.
    AddPendingSpawn(layer, record);
}

bool EnvBase::AddPendingSpawn(EntityLayer* layer, const LevelObjectRecord& record) {
    const int32_t playfield = GetPlayfieldIndex(layer);
    // Three refusals before anything is allocated: a layer that is no playfield, a playfield
    // without a grid yet, and an empty grid slot.
    if (playfield < 0 || size_t(playfield) >= grids.size() || !grids[size_t(playfield)]) return false;
    grids[size_t(playfield)]->Insert(new LevelObjectSpawn(this, layer, record));
    return true;
}

void EnvBase::SpawnLayerObjects() {
    levelObjectCount = 0;
    for (uint32_t n = 0; n < layers.count; ++n) {
        GameLayer* layer = LayerAt(n);
        const LayerFile& file = layer->tileLayer.File();
        const int32_t playfield = GetPlayfieldIndex(layer);
        for (uint32_t i = 0; i < file.ObjectCount(); ++i) {
            const uint8_t* bytes = file.ObjectRecord(i);
            // The first record that cannot be had ends this layer's objects; the next layer still
            // goes on.
            if (!bytes) break;
            if (playfield < 0) {
                qzPrintf("WTF!!!! -1 pf????\n");
                qzPrintf("LAYER: %s\n", layerNames[n].c_str());
            }
            const LevelObjectRecord record = ReadLevelObjectRecord(bytes);
            PlaceSpawn(layer, playfield, record);
            // Done for each record read, also for those that PlaceSpawn turned into nothing, and
            // before the camera comes near, so that a spawn need not wait for its sheet.
            PreloadObjectAssets(record.type);
            ++levelObjectCount;
        }
    }
}

uint8_t EnvBase::PlayerMaxHealth() const {
    return playerEntity ? uint8_t(playerEntity->maxHealth) : 0;
}

uint8_t EnvBase::PlayerMaxMagic() const {
    return player ? uint8_t(player->magicAtStart) : 0;
}

FixedVec2 EnvBase::PlayerPosition() const {
    return playerEntity ? playerEntity->position : FixedVec2{};
}

FixedVec2 EnvBase::CameraPosition() const {
    return camera ? camera->position : FixedVec2{};
}

// Refreshes what the rest of the level sees of the player. The layers hold the address of
// playerInfo and the camera that of playerPoint, so this has to follow a change of form or a move.
// Without a player the position pointer is null, and playerPoint keeps its last value.
void EnvBase::SyncPlayerInfo() {
    playerInfo.player = playerEntity;
    playerInfo.position = player ? &playerPoint : nullptr;
    playerInfo.transforming = player && player->Transforming() ? 1 : 0;
    if (player) playerPoint = PlayerPosition();
}

// Runs one tick. While a room fades out or the level is being left, only the player and the music
// go on and the function returns early; during a fade-in the level already runs in full. Paused,
// the regions and the HUD's child still run, but layers, camera, despawning and doors stand still.
void EnvBase::Update() {
    // A scripted run's "level+" frames count from the level's first tick with a heroine.
    if (player) qzScriptedInput::Get().Mark(kLevelMark);
    const bool paused = world && world->pauseMode;
    if (paused) {
        if (pauseIcon) pauseIcon->Update();
    } else {
        GameData::Get().AddPlayTimeFrame();
    }
    if (shop) shop->Update();
    UpdateTint();
    if (banner) banner->Update();
    switch (fadeState) {
    case kFade_Idle:
        break;
    case kFade_InFromBlack:
    case kFade_InFromWhite:
        // The area title waits until both fade channels are idle, so it appears once, when the
        // level or room is fully visible.
        if (FadesEnded()) {
            topHud.ShowAreaTitle();
            fadeState = kFade_Idle;
        }
        break;
    case kFade_RoomToBlack:
    case kFade_RoomToWhite:
        UpdatePlayerInTransition();
        if (FadesEnded()) {
            // The screen is dark or white now, so the move is not seen. She is placed first, then
            // the shared copy is refreshed, then the room at spawnPoint gives the bounds, and only
            // then can the camera be set and clamped to them.
            if (player) player->PlacePlayer(spawnPoint.x, spawnPoint.y);
            SyncPlayerInfo();
            SelectRoomAt(false);
            if (camera) camera->position = LevelCamera::TargetFor(spawnPoint), camera->Clamp();
            if (fadeState == kFade_RoomToBlack)
                StartFadeInFromBlack();
            else
                StartFadeInFromWhite();
        }
        UpdateMusic();
        return;
    // Nothing here ends this state: UseDoor has already asked the state stack to replace the
    // level.
    case kFade_LevelExit:
        UpdatePlayerInTransition();
        UpdateMusic();
        return;
    default:
        qzPrintf("what fade state do you think you are in? %u?\n", fadeState);
        UpdateMusic();
        return;
    }
    if (countdown) countdown->Update(paused);
    UpdateRegions();
    UpdateRegionsLate();
    if (paused) {
        topHud.UpdateChild();
    } else {
        // The order carries the tick's results forward: the layers move the player, the camera
        // follows her, the activation rectangles follow the camera, and despawning tests against
        // those rectangles. The delete queue runs after despawning and before the doors are
        // tested.
        dialogue->Update(0);
        letterbox.Update();
        UpdateLayers();
        UpdateCamera();
        ApplyCameraShake();
        UpdateActivation();
        DespawnOutside();
        ProcessDeleteQueue();
        UpdateRoomsAndDoors();
        topHud.UpdateItemIcons();
        if (!(world && world->frozen)) roomFlags.Sweep();
    }
    // Hidden again at the end of a tick, so it is drawn only when something shows it between this
    // point and DrawSprites.
    if (pauseIcon) pauseIcon->flags |= Entity2D::kFlag_Hidden;
    EndFrame();
    UpdateMusic();
}

void EnvBase::UpdatePlayerInTransition() {
    if (!player) return;
    // The hits that reached her in the room she leaves are dropped: her arrival in the next one would
    // undo the death of a killing hit and leave her alive at 0 health.
    if (player->form) player->form->ClearReceivedAttacks();
    // The update may put another form in place, so the copy is read again. playerPoint is left
    // alone, and the camera's target stays where it was while she walks on.
    player->Update();
    playerEntity = player->form;
}

void EnvBase::UpdateLayers() {
    if (world && world->pauseMode) return;
    if (player) {
        // Only forms 0 and 3 heed the control switch here; another form counts as having control
        // whatever IsControlEnabled says.
        const bool humanOrMermaid = PlayerLiveForm == 0 || PlayerLiveForm == 3;
        const bool hasControl = !humanOrMermaid || player->IsControlEnabled();
        if (dialogue->IsIdle()) {
            // Control goes back only when the dialogue was the one that took it. If a script had
            // switched it off, tookControl is 0 and it stays off after the talk.
            if (humanOrMermaid && !hasControl && dialogue->tookControl) {
                player->returnControlAfterTalk = 0;
                PlayerControlByte = 1;
                dialogue->tookControl = 0;
                player->SetControlEnabled(true);
                if (world) world->frozen = 0;
            }
        } else if (hasControl) {
            // A conversation has started while she could still move: note who took control, then
            // freeze the world, which limits the layer loop below to a few lists.
            PlayerControlByte = 0;
            dialogue->tookControl = 1;
            player->SetControlEnabled(false);
            // Control was off before the talk began, but its return was asked for. Marking it as
            // taken lets the idle branch above hand it back when the talk ends.
            if (world) world->frozen = 1;
        } else if (player->returnControlAfterTalk) {
            dialogue->tookControl = 1;
        }
        // She moves before the layers do, so their entities see her position and form of this
        // tick.
        player->Update();
        playerEntity = player->form;
        SyncPlayerInfo();
    }
    const bool frozen = world && world->frozen;
    for (LayerEntity2D* l = layers.head; l; l = l->next) {
        auto* layer = static_cast<GameLayer*>(l);
        if (!layer->active) continue;
        // Frozen, only item-get displays and scripted objects go on, joined by the NPCs while her
        // control is off. Enemies, projectiles and overlays stand still.
        if (frozen) {
            layer->lists[GameLayer::kList_ItemGet].UpdateAll();
            layer->lists[GameLayer::kList_Scripted].UpdateAll();
            if (player && !player->IsControlEnabled()) layer->lists[GameLayer::kList_Npcs].UpdateAll();
        } else {
            layer->Update();
        }
    }
    if (!frozen) overlays.UpdateAll();
}

void EnvBase::UpdateRegions() {
    // The spawn list exists only after BuildRoomsAndRegions, so ticks before that pass without a
    // cycle.
    if (spawnList) RunSpawnCycle(regionGroup);
}

void EnvBase::UpdateCamera() {
    // The room is settled first, so the camera's step already uses the bounds of the room she has
    // entered.
    FollowPlayerIntoRoom();
    if (camera) camera->Step();
}

void EnvBase::ApplyCameraShake() {
    if (camera) camera->ApplyShake();
}

void EnvBase::UpdateActivation() {
    for (ActivationRect* r : {&nearRect, &farRect, &outerRect}) r->Update();
}

void EnvBase::DespawnOutside() {
    struct Walk {
        GameLayer::List list;
        const ActivationRect* rect;
    };
    // Background objects go by the near rectangle and the rest by the far one. Effects, scripted
    // objects and item-get displays are not in the table, so distance never removes them here.
    const Walk walks[] = {{GameLayer::kList_Enemies, &farRect},
                          {GameLayer::kList_Npcs, &farRect},
                          {GameLayer::kList_Background, &nearRect},
                          {GameLayer::kList_Pickups, &farRect},
                          {GameLayer::kList_Projectiles, &farRect}};
    for (LayerEntity2D* l = layers.head; l; l = l->next) {
        auto* layer = static_cast<GameLayer*>(l);
        if (!layer->active) continue;
        for (const Walk& w : walks) {
            for (Entity2D* e = layer->lists[w.list].head; e;) {
                // Taken before the entity can be despawned, since its own link may no longer be
                // usable afterwards. Persistent entities are stepped over wherever they are.
                Entity2D* next = e->next;
                if (!(e->flags & Entity2D::kFlag_Persistent)) {
                    if (!Outside(w.rect->rect, e->position)) break;
                    DespawnEntity(e);
                }
                e = next;
            }
        }
    }
}

void EnvBase::Draw() {
    // Paused, the level stands still but stays drawn: the pause screens draw over it.
    ++drawCount;
    DrawLayers();
    DrawSprites();
    // Takes the shake off again before the dialogue reads the camera's position, so the speech
    // boxes do not tremble with the level.
    EndDraw();
    dialogue->UpdateArrows();
    if (camera)
        dialogue->Draw(camera->position,
                       FixedVec2{FixedFromInt(g_screenWidth), FixedFromInt(g_screenHeight)});
    if (shop) shop->Draw();
    // The GUI pass last: its texts go over the level, the dialogue and the shop.
    gui.Draw(guiTarget);
}

void EnvBase::DrawLayers() {
    for (LayerEntity2D* l = layers.head; l; l = l->next)
        if (l->visible) l->Draw();
}

void EnvBase::DrawSprites() {
    if (countdown) countdown->Draw();
    if (!camera) return;
    const GameLayer* from = GetCurrentPlayfield();
    bool drawing = false;
    for (LayerEntity2D* l = layers.head; l; l = l->next) {
        auto* layer = static_cast<GameLayer*>(l);
        // Sprites start at the playfield she is on; the entities of layers before it in the list
        // are not drawn.
        if (layer == from) drawing = true;
        if (!drawing) continue;
        const int32_t index = GetPlayfieldIndex(layer);
        // Playfields more than five past the current one end the walk: from playfield 1 the last
        // one drawn is 6. Other layers have index -1 and never end it.
        if (index > int32_t(currentPlayfield) + 5) break;
        if (layer->active) layer->DrawEntities(*camera);
    }
    // Drawn after the layers' entities and before the overlays, the tint and the haze, so those
    // lie over her.
    if (playerEntity) playerEntity->Draw(camera->position);
    overlays.DrawAll(camera->position);
    if (g_screenWidth == 256 && g_screenHeight == 192) letterbox.DrawBars();
    DrawTint();
    if (screenEffects.town || screenEffects.forest) DrawHaze();
    // The icon sits on the screen, not in the level.
    if (pauseIcon && !(pauseIcon->flags & Entity2D::kFlag_Hidden)) pauseIcon->Draw(FixedVec2{});
    topHud.Refresh();
}

void EnvBase::DrawHaze() {
    const GameLayer* playfield = GetCurrentPlayfield();
    // Without a current playfield the haze takes the depth of key 1.
    const int32_t key = playfield ? playfield->GetPriority() : DepthKeyToLayerDepth(1);
    screenEffects.DrawHaze(appliedPlayfieldChange != 0, key);
}

void EnvBase::SetWaterEffect(uint8_t amount, Fixed y, Fixed height, uint32_t kindMask) {
    // The line lies one pixel below y, and SetLayerAlpha relies on that: y of 0 gives exactly
    // kFixedOne, the value it ignores.
    const Fixed line = FixedWrapAdd(y, kPixel);
    for (uint32_t n = 0; n < layers.count; ++n) {
        const int32_t kind = LayerKind(n);
        if (kind < kKind_Playfield || kind > kKind_Fog) continue;
        GameLayer* layer = LayerAt(n);
        // Bit n of the mask stands for layer kind n. A layer whose bit is clear has its water
        // stopped, so each call describes the whole level and does not add to an earlier one.
        if (kindMask & (1u << kind)) {
            qzPrintf(" Turing -= ON =- water for layer type:%d  Layer Index:%d\n", kind, n);
            layer->SetWaterEffect(amount, line, height, kindMask);
        } else {
            qzPrintf(" Turing -= OFF =- water for layer type:%d  Layer Index:%d\n", kind, n);
            layer->StopWaterEffect();
        }
    }
    SetLayerAlpha(line);
}

void EnvBase::SetLayerAlpha(Fixed value) {
    // This value means no water line (y was 0), so the masks keep their present threshold and
    // alpha.
    if (value == kFixedOne) return;
    for (LayerEntity2D* l = layers.head; l; l = l->next) {
        auto* layer = static_cast<GameLayer*>(l);
        if (!layer->distanceFade) continue;
        layer->fadeThreshold = value;
        layer->alpha = uint32_t(layer->fadeTarget < 0 ? 0 : layer->fadeTarget);
    }
}

void EnvBase::ShowBanner(const char* text) {
    // Made on first use and kept for later texts.
    if (!banner) banner = std::make_unique<AchievementPopup>(&gui, AchievementPopup::kBaseY);
    banner->Show(text);
}

void EnvBase::OnGuiEvent(uint32_t id) {
    // The shop takes only its two own buttons, and only while it is open. The dialogue is told of
    // every button, including those.
    if ((id == Shop::kBuyId || id == Shop::kLeaveId) && shop && shop->open) shop->answer = id;
    dialogue->OnButton(id);
}

void EnvBase::GuiEventCallback(void* owner, uint32_t id) {
    if (owner) static_cast<EnvBase*>(owner)->OnGuiEvent(id);
}

void EnvBase::EndDraw() {
    if (camera) camera->RemoveShake();
}

// Rooms, doors and playfields.

int32_t EnvBase::GetPlayfieldIndex(const EntityLayer* layer) const {
    // The answer is a place in playfieldList, not a layer number, and -1 for a layer that is no
    // playfield. The cast makes both sides EntityLayer pointers before they are compared.
    for (size_t i = 0; i < playfieldList.size(); ++i)
        if (static_cast<const EntityLayer*>(LayerAt(playfieldList[i])) == layer) return int32_t(i);
    return -1;
}

void EnvBase::NotePlayfieldChange(EntityLayer* layer) {
    // A request is accepted only while no change is running. 1 means onward and 2 means back;
    // UpdateRoomsAndDoors then moves by one playfield, however far the layer is.
    if (appliedPlayfieldChange != 0) return;
    const int32_t index = GetPlayfieldIndex(layer);
    if (index < int32_t(currentPlayfield))
        requestedPlayfieldChange = 2;
    else if (index > int32_t(currentPlayfield))
        requestedPlayfieldChange = 1;
}

GameLayer* EnvBase::GetCurrentPlayfield() const {
    return currentPlayfield < playfieldList.size() ? LayerAt(playfieldList[currentPlayfield]) : nullptr;
}

EntityLayer* EnvBase::GetNextPlayfield(EntityLayer* layer) {
    const int32_t i = GetPlayfieldIndex(layer);
    return i >= 0 && size_t(i + 1) < playfieldList.size() ? LayerAt(playfieldList[size_t(i + 1)]) : nullptr;
}

EntityLayer* EnvBase::GetPreviousPlayfield(EntityLayer* layer) {
    const int32_t i = GetPlayfieldIndex(layer);
    return i > 0 ? LayerAt(playfieldList[size_t(i - 1)]) : nullptr;
}

void EnvBase::SaveLocation(Fixed x, Fixed y) {
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    location.x = x;
    location.y = y;
    // The saved room number is left as it was; the point alone decides where she reappears while
    // it is set.
    location.playfield = currentPlayfield;
    data.SetLocation(location);
}

int32_t EnvBase::FindRoomAt(Fixed x, Fixed y) const {
    const RoomRectList* rooms = Rooms(currentPlayfield);
    if (!rooms || rooms->Count() < 2) return -1;
    const Fixed d = kEdgeProbe * kPixel;
    int32_t found = -1;
    // Room 0 is the whole level, so the search starts at 1. A point counts for a room when it, or
    // a probe kEdgeProbe pixels to one of four sides, lies inside, which bridges narrow gaps
    // between rooms. The last match wins where rooms overlap.
    for (uint32_t i = 1; i < rooms->Count(); ++i) {
        const LayerRect& r = *rooms->Get(i);
        if (r.Contains(x, y) || r.Contains(x - d, y) || r.Contains(x + d, y) || r.Contains(x, y - d) ||
            r.Contains(x, y + d))
            found = int32_t(i);
    }
    return found;
}

void EnvBase::SelectRoomAt(bool usePlayer) {
    // During a room switch spawnPoint is used and not her position, so the choice does not depend
    // on where her entity stands.
    const FixedVec2 at = usePlayer ? PlayerPosition() : spawnPoint;
    currentRoom = FindRoomAt(at.x, at.y);
    if (!camera) return;
    const LayerRect* room = currentRoom >= 0 ? Rooms(currentPlayfield)->Get(uint32_t(currentRoom)) : nullptr;
    if (room) {
        camera->bounds = Rect{room->left, room->top, room->right, room->bottom};
        camera->clampEnabled = 1;
    } else {
        // Outside every room the camera is free, since the old bounds belong to another room.
        camera->clampEnabled = 0;
    }
}

void EnvBase::FollowPlayerIntoRoom() {
    if (!player || !camera) return;
    const RoomRectList* rooms = Rooms(currentPlayfield);
    const LayerRect* room = rooms && currentRoom >= 0 ? rooms->Get(uint32_t(currentRoom)) : nullptr;
    const FixedVec2 p = PlayerPosition();
    // Inside the room whose rectangle bounds the camera: nothing to do (rooms may overlap, and the
    // lookup's last match would flip between them).
    if (room && room->Contains(p.x, p.y) && camera->clampEnabled &&
        camera->bounds == Rect{room->left, room->top, room->right, room->bottom})
        return;
    // Between rooms nothing is found, and the bounds of the last room stay in force instead of
    // releasing the camera.
    if (FindRoomAt(p.x, p.y) >= 0) SelectRoomAt(true);
}

bool EnvBase::IsBelowLevel(const FixedVec2& point) const {
    // A room switch or a level exit places her anew: where she drifts meanwhile does not count.
    if (TransitionRunning()) return false;
    const RoomRectList* rooms = Rooms(currentPlayfield);
    const LayerRect* whole = rooms ? rooms->Get(0) : nullptr;
    // Room 0 spans the whole level, so only a point strictly under its bottom edge counts as
    // fallen out.
    return whole && point.y > whole->bottom;
}

// Returns 0 just past a room's right or bottom edge, 1 just before its left or top edge and 255
// elsewhere. With a probe of 4 and a room from 100 to 200, x = 202 gives 0 because 198 is inside.
// Later rooms override earlier ones, so being inside a later room cancels an edge found before.
uint8_t EnvBase::FindRoomEdge(Fixed x, Fixed y, Fixed dx, Fixed dy) const {
    const RoomRectList* rooms = Rooms(currentPlayfield);
    uint8_t edge = 255;
    if (!rooms || rooms->Count() < 2) return edge;
    for (uint32_t i = 1; i < rooms->Count(); ++i) {
        const LayerRect& r = *rooms->Get(i);
        if (r.Contains(x, y))
            edge = 255;
        else if (r.Contains(x - dx, y - dy))
            edge = 0;
        else if (r.Contains(x + dx, y + dy))
            edge = 1;
    }
    return edge;
}

uint8_t EnvBase::FindHorizontalRoomEdge(Fixed x, Fixed y) const {
    return FindRoomEdge(x, y, kEdgeProbe * kPixel, 0);
}

uint8_t EnvBase::FindVerticalRoomEdge(Fixed x, Fixed y) const {
    return FindRoomEdge(x, y, 0, kEdgeProbe * kPixel);
}

// The scale of a playfield n steps onward, 0.9 per step: 2 gives 3317, about 0.81. Negative n
// divides instead, so -1 gives about 1.11 and a playfield already passed grows past full size.
Fixed EnvBase::PlayfieldScale(int32_t n) {
    Fixed s = kFixedOne;
    for (int32_t i = 0; i < n; ++i) s = FixedMulRound(s, 3686);
    for (int32_t i = 0; i > n; --i) s = FixedDiv(s, 3686);
    return s;
}

int32_t EnvBase::PlayfieldLayerAlpha(int32_t position) const {
    if (position < 0 || size_t(position) >= depthList.size() || playfieldList.empty()) return 0;
    const int32_t n = depthList[size_t(position)];
    const int32_t c = playfieldList[currentPlayfield];
    const int32_t kind = LayerKind(uint32_t(n));
    if (n == c) return 31;
    if (n < c) return kind == kKind_Mask && n == c - 1 ? 31 : 0;
    if (size_t(currentPlayfield) + 1 == playfieldList.size())
        return kind == kKind_Midground && n - c <= frontVisibility ? 31 : 0;
    // The current playfield counts as one of playfieldsAhead: from playfield 1 with a value of 2,
    // the last visible one is 2. The result is held to the end of the list.
    size_t ahead = size_t(currentPlayfield) + playfieldsAhead - 1;
    if (ahead >= playfieldList.size()) ahead = playfieldList.size() - 1;
    const int32_t e = playfieldList[ahead];
    if (position <= e) return 31;
    return kind == kKind_Midground && n - e <= frontVisibility ? 31 : 0;
}

void EnvBase::LayOutPlayfields(bool animate) {
    if (playfieldList.empty()) return;
    const int32_t c = playfieldList[currentPlayfield];
    int32_t b = 0;
    for (size_t i = 0; i < depthList.size(); ++i) {
        GameLayer* layer = LayerAt(depthList[i]);
        const int32_t kind = LayerKind(depthList[i]);
        Fixed scale;
        int32_t alpha;
        if (kind == kKind_Playfield) {
            b = int32_t(i);
            scale = PlayfieldScale(b - c);
            alpha = PlayfieldLayerAlpha(b);
        } else if (kind == kKind_Mask) {
            // Masks keep their own opacity and full scale; near backgrounds fall to the last
            // branch and are not laid out at all.
            scale = kFixedOne;
            alpha = int32_t(layer->alpha);
        } else if (kind == kKind_Midground) {
            scale = PlayfieldScale(b - c);
            alpha = PlayfieldLayerAlpha(b - c + 1);
        } else {
            continue;
        }
        if (int32_t(i) == c)
            layer->SetDrawModes(3, 3, 3, 2);
        else
            layer->SetDrawModes(1, 1, 1, 1);
        if (animate) {
            layer->StartScaleTween(scale, 800);
            layer->StartAlphaTween(alpha * kFixedOne, kFixedOne);
        } else {
            // Sets the final values at once and switches the tweens off, because one still running
            // would pull the layer away again on its next step. alphaValue is the fixed-point twin
            // of alpha and has to match it.
            layer->scale = scale;
            layer->scaleTweenActive = 0;
            layer->alpha = uint32_t(alpha);
            layer->alphaValue = alpha * kFixedOne;
            layer->alphaTweenActive = 0;
            layer->alphaTweenReady = 1;
        }
    }
    if (fogLayer) {
        if (animate) {
            // The fog first fades out; UpdatePlayfieldChange waits for that, moves it to the new
            // depth while it cannot be seen, and fades it in again.
            fogLayer->StartAlphaTween(0, 4 * kFixedOne);
        } else {
            fogLayer->alpha = 15;
            fogLayer->alphaValue = 15 * kFixedOne;
            fogLayer->depthOverrideValue = uint32_t(GetCurrentPlayfield()->GetPriority() - 10 * kPixel);
        }
    }
}

void EnvBase::UpdatePlayfieldChange() {
    if (appliedPlayfieldChange != 1 && appliedPlayfieldChange != 2) return;
    GameLayer* active = GetCurrentPlayfield();
    // fogMoved lets this happen once per change, and alphaTweenReady says that the fade-out has
    // finished.
    if (fogLayer && !fogMoved && fogLayer->alphaTweenReady) {
        fogMoved = 1;
        fogLayer->depthOverrideValue = uint32_t(active->GetPriority() - 10 * kPixel);
        fogLayer->offset.x = FixedWrapAdd(fogLayer->offset.x, 256 * kPixel);
        qzPrintf("ActiveLayer Priority=%d\nFogLayer Priority=%d\n\n", active->GetPriority(),
                 int32_t(fogLayer->depthOverrideValue));
        fogLayer->StartAlphaTween(15 * kFixedOne, kFixedOne / 10);
    }
    // Only the request is cleared here. On the next tick it differs from the applied change, and
    // UpdateRoomsAndDoors lays the playfields out once more without animation, which settles them
    // on their exact values.
    if (!active->wobbleActive && !active->scaleTweenActive) requestedPlayfieldChange = 0;
}

void EnvBase::UpdateRoomsAndDoors() {
    // True twice per change: when it begins, stepping currentPlayfield and starting the tweens,
    // and when it has ended and the request is 0 again. The step is held within the playfield
    // list.
    if (requestedPlayfieldChange != appliedPlayfieldChange) {
        appliedPlayfieldChange = requestedPlayfieldChange;
        fogMoved = 0;
        if (appliedPlayfieldChange == 1 && size_t(currentPlayfield) + 1 < playfieldList.size())
            ++currentPlayfield;
        if (appliedPlayfieldChange == 2 && currentPlayfield > 0) --currentPlayfield;
        LayOutPlayfields(appliedPlayfieldChange != 0);
    }
    UpdatePlayfieldChange();
    if (camera)
        for (LayerEntity2D* l = layers.head; l; l = l->next)
            static_cast<GameLayer*>(l)->UpdateCamera(*camera);
    // A checkpoint restart begun by this frame's player update has cleared the door-ready flag for the
    // door she will stand in; testing now, while she is still away from it, would arm it again.
    if (fadeState != kFade_RoomToBlack && fadeState != kFade_RoomToWhite) CheckDoors();
    if (fogLayer) {
        // The fog drifts half a pixel per tick and jumps back after 1280 pixels, so a round takes
        // 2560 ticks.
        fogLayer->offset.x = FixedWrapAdd(fogLayer->offset.x, kPixel / 2);
        if (fogLayer->offset.x >= 1280 * kPixel) fogLayer->offset.x -= 1280 * kPixel;
    }
}

bool EnvBase::PlayerCanEnterUpDoor() const {
    const GameEntity& form = *player->form;
    // doorLatch stands in for the button when StartDoorWalkIn had to change her form first, so the
    // walk can begin on a later tick without a second press. CheckDoors has made sure that player
    // and form exist.
    const bool up = (GameTick::Get().newlyPressed & kButton_Up) != 0 || doorLatch;
    return (form.tileContacts & 8) && up && player->IsControlEnabled() &&
           form.state != kPlayerStateDoorWalk && form.state != 62;
}

void EnvBase::StartDoorWalkIn(uint32_t door) {
    doorLatch = 1;
    // Only form 0 walks through doors. Another form starts changing back and returns; the latch
    // set above makes CheckDoors try again.
    if (PlayerLiveForm != 0) {
        player->StartTransformation(0);
        return;
    }
    player->form->state = uint8_t(kPlayerStateDoorWalk);
    // Without a walk-in to play, the door is used at once, so it does not depend on the animation
    // being available.
    if (!PlayerFormManager::Factory().WalkIntoDoor(*player->form, door)) UseDoor(door, false, false);
}

void EnvBase::CheckDoors() {
    if (!dialogue->IsIdle() || !player || !player->form) return;
    const RoomRectList* doors = Doors(currentPlayfield);
    if (!doors || doors->Count() == 0) return;
    const FixedVec2 p = PlayerPosition();
    // Doors with flags 5 or 12 wait for Up; the others open on touch.
    auto upDoor = [](const LayerRect& d) { return d.flags == 5 || d.flags == 12; };
    // She has just arrived in a door. Touch doors stay shut until she has stood outside all of
    // them, or she would be sent straight back; a door that needs Up still works, as it takes a
    // deliberate press.
    if (!player->doorReady) {
        int32_t inside = -1;
        for (uint32_t i = 0; i < doors->Count(); ++i) {
            const LayerRect& d = *doors->Get(i);
            if (d.kind != kDoor_Marker && d.Contains(p.x, p.y)) {
                inside = int32_t(i);
                break;
            }
        }
        if (inside < 0) {
            player->doorReady = 1;
            return;
        }
        const LayerRect& d = *doors->Get(uint32_t(inside));
        if (upDoor(d) && PlayerCanEnterUpDoor()) StartDoorWalkIn(uint32_t(inside));
        return;
    }
    for (uint32_t i = 0; i < doors->Count(); ++i) {
        const LayerRect& d = *doors->Get(i);
        // Bit 2 of the flags keeps a door from being taken here, though standing in it still
        // counts for the readiness test above.
        if ((d.flags & 2) || d.kind == kDoor_Marker) continue;
        if (!d.Contains(p.x, p.y)) continue;
        if (!upDoor(d)) {
            UseDoor(i, false, false);
            return;
        }
        // Standing in such a door without pressing Up does not end the loop, so a later
        // overlapping door can still be taken.
        if (PlayerCanEnterUpDoor()) {
            StartDoorWalkIn(i);
            return;
        }
    }
}

namespace {
// The first three fields mean what they mean in a door rectangle: where to go, the door to arrive
// at and the playfield there.
struct ScriptDoor {
    uint16_t kind, target, value, unread[3];
};
constexpr ScriptDoor kScriptDoors[8] = {
    {32, 58, 1, {0, 610, 0}}, {11, 52, 0, {0, 608, 0}}, {30, 52, 3, {0, 602, 0}}, {30, 53, 3, {0, 600, 0}},
    {32, 56, 1, {2, 606, 0}}, {6, 52, 0, {0, 604, 0}},  {5, 71, 2, {5, 612, 0}},  {5, 73, 2, {5, 614, 0}},
};
} // namespace

// Takes a door of the current playfield, or one of the eight script doors, which have no
// rectangle. Kinds above kDoor_SpawnZone leave the level; a room door moves her within it. False
// means nothing was changed and no transition began.
bool EnvBase::UseDoor(uint32_t door, bool white, bool fromScriptTable) {
    // A transition already under way goes on: the door counts as taken.
    if (TransitionRunning()) return true;
    uint16_t kind = 0, target = 0, value = 0;
    const LayerRect* rect = nullptr;
    if (fromScriptTable) {
        if (door >= 8) {
            qzPrintf("EnvBase(ERROR) : script door %u past the table\n", door);
            return false;
        }
        kind = kScriptDoors[door].kind;
        target = kScriptDoors[door].target;
        value = kScriptDoors[door].value;
    } else {
        const RoomRectList* doors = Doors(currentPlayfield);
        rect = doors ? doors->Get(door) : nullptr;
        if (!rect) {
            qzPrintf("EnvBase(ERROR) : door %u past the door list\n", door);
            return false;
        }
        kind = rect->kind;
        target = rect->target;
        value = rect->value;
    }
    GameData& data = GameData::Get();
    GameStateStack& stack = GameStateStack::Get();
    if (kind > kDoor_SpawnZone) {
        // A state change is already waiting, so this door counts as taken and a second request is
        // not made.
        if (stack.busy) return true;
        GameLocation location = data.Location();
        if (kind == kDoor_EndOfGame) {
            location.stateNumber = 10;
        } else {
            // The function adds 5 back to its argument, so kind 11 goes in as 6 and gives scene
            // 194.
            const uint16_t scene = DoorKindToSceneIndex(int32_t(kind) - 5);
            if (scene == 0) {
                qzPrintf("EnvBase(ERROR) : door kind %u leads to no level: not taken\n", kind);
                return false;
            }
            location.levelIndex = uint8_t(scene);
            location.room = uint8_t(target);
            location.playfield = uint8_t(value);
            // The coordinates belong to the old level. Unset, they make CreatePlayer place her at
            // the door numbered by room in the new one.
            location.x = location.y = GameData::kUnsetCoordinate;
            if (player) {
                if (rect) NoteDoorSide(*rect);
                player->BeginRoomTransition();
            }
            fadeState = kFade_LevelExit;
        }
        data.SetLocation(location);
        stack.Request(GameStateStack::kRequest_ReplaceTop, true, location, false, white);
        return true;
    }
    // Spawn zones and markers end here, as does door 0, and a script door cannot switch rooms
    // because it has no rectangle.
    if (kind != kDoor_Room || door == 0 || fromScriptTable) return false;
    qzPrintf("Switching to room: %u\n", target);
    const RoomRectList* doors = Doors(currentPlayfield);
    const LayerRect* arrival = doors->Get(target);
    // Checked before the player or the saved location is touched, so a refused door leaves the
    // level as it was.
    if (!arrival) {
        qzPrintf("EnvBase(ERROR) : door %u targets door %u past the door list: not taken\n", door, target);
        return false;
    }
    if (player) {
        // She will arrive inside the target door; clearing this keeps CheckDoors from using that
        // door as soon as she lands.
        player->doorReady = 0;
        // She walks on through the door, not back out of it.
        NoteDoorSide(*rect);
        player->BeginRoomTransition();
    }
    GameLocation location = data.Location();
    location.room = uint8_t(target);
    DoorRectPoint(*arrival, spawnPoint.x, spawnPoint.y);
    location.x = spawnPoint.x;
    location.y = spawnPoint.y;
    // Saving the arrival point also makes it the place where RestartAtCheckpoint puts her.
    data.SetLocation(location);
    if (white)
        fadeState = kFade_RoomToWhite;
    else
        StartRoomFadeOut();
    return true;
}

void EnvBase::SwitchRoom(uint32_t door, bool white) {
    if (TransitionRunning()) return;
    const RoomRectList* doors = Doors(currentPlayfield);
    const LayerRect* rect = doors ? doors->Get(door) : nullptr;
    if (!rect) {
        qzPrintf("EnvBase(ERROR) : door %u past the door list\n", door);
        return;
    }
    qzPrintf("Switching to room: %u\n", rect->target);
    if (player) {
        player->doorReady = 0;
        // She did not walk into a door here, so the side of the door says nothing and her present
        // facing is kept.
        KeepFacingThroughTransition();
        player->BeginRoomTransition();
    }
    // Unlike UseDoor, which goes to the target's rectangle, this puts her at the rectangle of the
    // given door itself, and the saved room number stays.
    DoorRectPoint(*rect, spawnPoint.x, spawnPoint.y);
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    location.x = spawnPoint.x;
    location.y = spawnPoint.y;
    data.SetLocation(location);
    if (white)
        fadeState = kFade_RoomToWhite;
    else
        StartRoomFadeOut();
}

void EnvBase::NoteDoorSide(const LayerRect& door) {
    if (!player || !player->form) return;
    // Left of the middle counts as coming from the left: in a door from 100 to 132 the middle is
    // 116, so x = 110 sets the flag and 116 does not.
    const Fixed centre = FixedWrapAdd(door.left, door.right) / 2;
    player->doorEnteredFromLeft = player->form->position.x < centre ? 1 : 0;
}

void EnvBase::KeepFacingThroughTransition() {
    // The transition walk faces right when the flag is set: a stale one from an earlier door would turn her.
    if (!player || !player->form) return;
    player->doorEnteredFromLeft = (player->form->flags & Entity2D::kFlag_FlipX) ? 0 : 1;
}

void EnvBase::RestartAtCheckpoint() {
    if (player) {
        player->doorReady = 0;
        KeepFacingThroughTransition();
        player->BeginRoomTransition();
    }
    GameData& data = GameData::Get();
    GameLocation location = data.Location();
    // A saved point is used as it is. Only an unset one is worked out from the saved door, or from
    // door 0 when that number is past the list, and then stored for the next restart.
    if (location.x == GameData::kUnsetCoordinate) {
        const RoomRectList* doors = Doors(currentPlayfield);
        const LayerRect* rect = doors ? doors->Get(location.room) : nullptr;
        if (!rect && doors) rect = doors->Get(0);
        if (rect) {
            DoorRectPoint(*rect, location.x, location.y);
            data.SetLocation(location);
        }
    }
    spawnPoint = FixedVec2{location.x, location.y};
    // Started directly and not through StartRoomFadeOut, which would do nothing if a room fade to
    // black were already running; a restart begins its fade anew.
    ScreenFade::Get().StartBoth(ScreenFade::kMode_ToBlack, ScreenFade::kStandardFrames, 0);
    fadeState = kFade_RoomToBlack;
}

void EnvBase::StartRoomFadeOut() {
    // A repeated call would set the fade back to its beginning, so one already under way is left
    // to finish. The two fade-in starters below guard themselves in the same way.
    if (fadeState == kFade_RoomToBlack) return;
    ScreenFade::Get().StartBoth(ScreenFade::kMode_ToBlack, ScreenFade::kStandardFrames, 0);
    fadeState = kFade_RoomToBlack;
}

// Called by Update once she stands in the new room. Changing fadeState also takes Update off the
// transition path, so the placement there runs once and the level ticks in full again.
void EnvBase::StartFadeInFromBlack() {
    if (fadeState == kFade_InFromBlack) return;
    ScreenFade::Get().StartBoth(ScreenFade::kMode_FromBlack, ScreenFade::kStandardFrames, ScreenFade::kBlack);
    fadeState = kFade_InFromBlack;
}

void EnvBase::StartFadeInFromWhite() {
    if (fadeState == kFade_InFromWhite) return;
    ScreenFade::Get().StartBoth(ScreenFade::kMode_FromWhite, ScreenFade::kStandardFrames, ScreenFade::kWhite);
    fadeState = kFade_InFromWhite;
}
