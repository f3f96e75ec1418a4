// The shader table: 808 slots of {vertex shader, pixel shader}, filled at start-up on the render thread
// from the shader pak "_qzshadersdx9.pak" and its list "_qzshadersdx9:initstrings.bin" (808 records in
// slot order, each the vertex shader's name and then the pixel shader's, every name one length byte
// that counts the terminating zero, the characters and the zero). A draw names a pair by its slot:
// some draws use fixed slots, the others pick one through a permutation lookup that turns feature
// flags into a slot (-1 for a combination outside the lookup's set; the caller records no pair then).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/render/qzShaderPair.h"
#include "sys/gpu/gpu.h"

class qzResourceManager;

class qzShaderTable {
public:
    static constexpr uint32_t kSlotCount = 808;
    static constexpr int32_t kNone = -1;
    static constexpr const char* kPakName = "_qzshadersdx9.pak";
    static constexpr const char* kListName = "_qzshadersdx9:initstrings.bin";

    // Fixed slots.
    static constexpr int32_t kSlot_PostCopy = 401;       // downsample copy of the post pass
    static constexpr int32_t kSlot_Fade = 402;           // screen fades
    static constexpr int32_t kSlot_Text = 674;           // UI text nodes
    static constexpr int32_t kSlot_TextClipped = 676;    // UI text nodes with a clip fraction
    static constexpr int32_t kSlot_BlurHorizontal = 679; // post pass, second blur pass
    static constexpr int32_t kSlot_BlurVertical = 680;   // post pass, first blur pass
    static constexpr int32_t kSlot_Movie = 681;          // movie picture (three planes, YUV)
    static constexpr int32_t kSlot_FinalBlit = 682;      // final blit, plain copy
    static constexpr int32_t kSlot_FinalBlitBrightness = 683;
    static constexpr int32_t kSlot_UINode = 734;   // UI nodes (nine-slice)
    static constexpr int32_t kSlot_Sprite2D = 739; // 2-D sprite batch, widgets, GUI text

    // First slots of the lookups' runs.
    static constexpr int32_t kSpriteFirst = 0;
    static constexpr int32_t kParticleAFirst = 385;
    static constexpr int32_t kMeshFirst = 406;
    static constexpr int32_t kParticleBFirst = 684;
    static constexpr int32_t kPostFirst = 740;

    // Loads the list into the slots (render thread), waiting for the pak's read to finish unless
    // cancel becomes true. False, with a log line, when the resource manager is missing, the pak is
    // missing or empty, the list is missing from it, shorter than 808 records or broken, or the wait
    // was cancelled; the slots are then left as they were.
    static bool Load(qzResourceManager* resources, sys::gpu::Device* device,
                     const std::atomic<bool>* cancel = nullptr);
    // Drops both references of every slot and clears them (render thread, at its end).
    static void ReleaseAll(sys::gpu::Device* device);
    static bool IsLoaded();

    // The pair of a slot; null for kNone and slots out of range. The address is stable: draws may
    // record it before the table is loaded.
    static const qzShaderPair* Pair(int32_t slot);

    // Sprite quads: drawn in the scene layer; lit; at least 1, 2, 3, 4 lights (only when lit, in
    // order); page-bounds mode; page format 4, 5, 6 (at most one). 96 combinations in slots 0-183.
    static int32_t SelectSprite(bool sceneLayer, bool lit, bool lights1, bool lights2, bool lights3,
                                bool lights4, bool pageBounds, bool format4, bool format5, bool format6);
    // Lightning ribbons: texture B blend, texture B alone, lit, particle layer; not both blend and
    // alone. 12 combinations in slots 385-400.
    static int32_t SelectParticleA(bool textureBBlend, bool textureBAlone, bool lit, bool particleLayer);
    // Meshes: skinned (vertex format 20); extra vectors (vertex format 10 with the renderable's flag 4);
    // at least 1, 2, 3, 4 lights (in order); depth fog; the renderable's flag 1. Extra vectors exclude
    // fog. 60 combinations in slots 406-664.
    static int32_t SelectMesh(bool skinned, bool extraVectors, bool lights1, bool lights2, bool lights3,
                              bool lights4, bool depthFog, bool flag1);
    // Particle sprites: pass 1, texture B blend, texture B alone, lit, particle layer; not both blend
    // and alone. 24 combinations in the even slots 684-730.
    static int32_t SelectParticleB(bool pass1, bool textureBBlend, bool textureBAlone, bool lit,
                                   bool particleLayer);
    // Post pass composite: depth of field, bloom, anti-aliasing, effect bit 3, lens warp, effect bit 4;
    // all 64 combinations, slot 740 + the flags read as a number, the first flag highest.
    static int32_t SelectPost(bool depthOfField, bool bloom, bool antiAliasing, bool effectBit3,
                              bool lensWarp, bool effectBit4);
};
