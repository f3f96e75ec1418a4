// The handheld game's 2-D batch. Everything drawn during a game tick (sprites, tile layers, text,
// shapes) is queued here as batch items under a signed layer key; at the end of the frame the batch's
// renderable in the user-interface layer records the items as render commands in ascending key order
// (items of one key in the order they were added) and the GUI; its cover, last in that layer, records
// the screen fade and the letterbox bars over whatever was drawn between. After the frame has been submitted
// the pools and the keys are emptied (EndFrame).
//
// Per-frame records come from fixed pools of 512 transforms, colours and items: queuing allocates
// nothing, and a sprite that finds a pool full is dropped for that frame with a log line.
// Engine thread only; registered as engine service 8 while it lives.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/render/qzDrawWarmup.h"
#include "engine/render/qzRenderStateCache.h"
#include "game/gfx/BatchItem.h"
#include "game/gfx/BatchLayerTree.h"

class qzCamera;
class qzRenderContext;
class qzTexture;
class SpriteBatchRenderable;
struct qzBlendBlock;
struct qzShaderPair;

// What the batch's draw calls of the game's GUI manager, when one is installed.
class SpriteBatchGui {
public:
    virtual ~SpriteBatchGui() = default;
    // Before the items, with a spare entry on top of both 2-D transform stacks.
    virtual void DrawLayer1(qzRenderContext& context) = 0;
    // After the items, only while the game window has the input focus and the game is not suspended.
    virtual void UpdateAll() = 0;
    // After the items: the GUI layer's frame countdown goes down by one when above 1 and not held.
    virtual void TickFrameCountdown() = 0;
    // After the items and before the screen fade, untransformed.
    virtual void DrawLayer0(qzRenderContext& context) = 0;
    // After the screen fade.
    virtual void DrawLetterbox(qzRenderContext& context) = 0;
};

class SpriteBatchRenderer {
public:
    static constexpr uint32_t kPoolSize = 512;
    static constexpr uint32_t kHighWaterStart = 128;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    // The colour of an item without a colour record that follows one with a colour record.
    static constexpr uint32_t kUncoloured = 0x01010101u;
    // Layer key to depth: key * 2^-12 * 2^-10.
    static constexpr float kKeyToDepth = 1.0f / 4194304.0f;
    // The handheld screen in pixels, and the horizontal stretch of the "Stretch" display mode.
    static constexpr float kScreenWidth = 256.0f;
    static constexpr float kScreenHeight = 192.0f;
    static constexpr float kStretchFactor = 1.7778f;
    static constexpr int32_t kStretchDisplayMode = 1;

    // Pools, for HasRoom's log line and the statistics.
    enum Pool : uint32_t { kPool_Transforms = 0, kPool_Colors = 1, kPool_Items = 2, kPoolCount = 3 };

    // Becomes engine service 8 and takes the render list's end-of-frame callback, each when free.
    SpriteBatchRenderer();
    // Leaves service 8 and the end-of-frame callback; the renderable, if any, no longer calls it.
    ~SpriteBatchRenderer();
    SpriteBatchRenderer(const SpriteBatchRenderer&) = delete;
    SpriteBatchRenderer& operator=(const SpriteBatchRenderer&) = delete;

    // Engine service 8, or none.
    static SpriteBatchRenderer* Instance();

    // ---- producers (engine thread, during the game tick) ----
    // The first producer call after a draw starts the next frame: the batch empties itself then, should
    // the end-of-frame clear not have run.
    // True when the pools can give this many records of each kind this frame. False when one cannot,
    // with one log line per pool and frame: the caller queues nothing of that sprite.
    bool HasRoom(uint32_t transforms, uint32_t colors, uint32_t items) {
        StartFrameIfDrawn();
        if (transforms <= kPoolSize - m_transformCount && colors <= kPoolSize - m_colorCount &&
            items <= kPoolSize - m_itemCount)
            return true;
        return LogNoRoom(transforms, colors, items);
    }
    // The next free record of a pool (its index), or BatchItem::kNone (logged) when the pool is full.
    // Each take raises the pool's high-water mark.
    uint16_t TakeTransform() { return Take(kPool_Transforms, m_transformCount); }
    uint16_t TakeColor() { return Take(kPool_Colors, m_colorCount); }
    // The item comes cleared.
    uint16_t TakeItem() {
        const uint16_t index = Take(kPool_Items, m_itemCount);
        if (index != BatchItem::kNone) m_items[index] = BatchItem{};
        return index;
    }
    // Records taken this frame; an index past the pool is a caller error (record 0 is given).
    BatchTransform& TransformRecord(uint16_t index) { return m_transforms[index < kPoolSize ? index : 0]; }
    BatchColor& ColorRecord(uint16_t index) { return m_colors[index < kPoolSize ? index : 0]; }
    BatchItem& ItemRecord(uint16_t index) { return m_items[index < kPoolSize ? index : 0]; }
    // Queues item (taken this frame) under key plus the key base. False, with a log line, for an index
    // not taken.
    bool AddItem(int32_t key, uint16_t item) {
        StartFrameIfDrawn();
        if (item >= m_itemCount) return LogNotTaken(item);
        const int64_t based = int64_t(key) + m_keyBase;
        m_tree.Add(int32_t(std::clamp<int64_t>(based, INT32_MIN, INT32_MAX)), &m_items[item]);
        return true;
    }
    // Added to every key queued until it is set back (saturating): a screen drawn over the level, such
    // as a paused panel, keeps its own order of keys above everything the level queued.
    void SetKeyBase(int32_t base) { m_keyBase = base; }
    int32_t KeyBase() const { return m_keyBase; }
    // Sets the key base for its lifetime, then puts the previous one back.
    class KeyBaseScope {
    public:
        KeyBaseScope(SpriteBatchRenderer* batch, int32_t base)
            : m_batch(batch), m_previous(batch ? batch->KeyBase() : 0) {
            if (m_batch) m_batch->SetKeyBase(base);
        }
        ~KeyBaseScope() {
            if (m_batch) m_batch->SetKeyBase(m_previous);
        }
        KeyBaseScope(const KeyBaseScope&) = delete;
        KeyBaseScope& operator=(const KeyBaseScope&) = delete;

    private:
        SpriteBatchRenderer* m_batch;
        int32_t m_previous;
    };

    // ---- the frame ----
    // Records the batch into the context through the camera (none: the default screen camera):
    // DrawLevel, then DrawCover.
    void Draw(qzRenderContext& context, qzCamera* camera);
    // The level's part: GUI layer 1, the items, the GUI update and GUI layer 0.
    void DrawLevel(qzRenderContext& context, qzCamera* camera);
    // What covers everything: the screen fade and the letterbox bars. Drawn on its own, after whatever
    // the user-interface layer draws over the level (the pause menu), so that a fade darkens that too.
    void DrawCover(qzRenderContext& context, qzCamera* camera);
    // Empties the pools and the keys (after the frame has been submitted).
    void EndFrame();
    // Whether the end-of-frame callback runs EndFrame (the main game state enables it).
    void EnableEndOfFrameClear(bool enable) { m_endOfFrameClear = enable; }
    bool EndOfFrameClearEnabled() const { return m_endOfFrameClear; }
    // The render list's end-of-frame callback (after the frame has been submitted): EndFrame when the
    // clear is enabled.
    static void EndOfFrameCallback(void* renderer);

    // ---- for drawing inside Draw (GUI, screen fade) ----
    // The colour the next draw sends to the shader, 0xAARRGGBB.
    uint32_t CurrentColor() const { return m_currentColor; }
    void SetCurrentColor(uint32_t color) { m_currentColor = color; }
    // The 2-D pipeline (shader slot 739) and its blend block (ONE, INVSRCALPHA: premultiplied colour).
    static const qzShaderPair* ShaderPair();
    static const qzBlendBlock* BlendBlock();
    // What an item's draw uses in the render list's layers: the 2-D pipeline, its blend block, the
    // layers' depth and raster blocks and the quad vertex format.
    // With a sampling: the same draw sampling such a texture with its sampler words.
    static qzDrawCombination DrawCombination(const qzDrawSampling& sampling = {});
    // Asks the render thread to make that draw ready (program and states) before a loading level first
    // shows a sprite: as it samples the sprite sheets, the white texture, and widget and font textures of
    // every shape.
    static void RequestDrawWarmup();
    // The draw sampling the texture, for a texture the level made while loading.
    static void RequestDrawWarmup(const qzTexture& texture);
    // Bound on stage 0 for untextured items; the engine's white texture unless set (tests).
    qzTexture* WhiteTexture() const;
    void SetWhiteTexture(qzTexture* texture) { m_white = texture; }
    // The camera of the draw in progress, else the default screen camera.
    qzCamera* ActiveCamera() const;
    // out = the camera's view-projection x the screen mapping x local. The screen mapping takes handheld
    // pixels (x right, y down) to x - offsetX, offsetY - y, the x also times 1.7778 in the "Stretch"
    // display mode; the items use offsets 128 and 96 (the screen's centre).
    void ComposeScreenTransform(const Matrix4& local, float offsetX, float offsetY, Matrix4* out) const;
    // The constants of one 2-D draw: vertex 0-3 the top of transform stack 0 through
    // ComposeScreenTransform, 4-7 the top of stack 1, 8 the current colour; pixel 0 textured, 1
    // additive, 2 zero.
    void RecordConstants(qzRenderContext& context, float offsetX, float offsetY, bool textured,
                         bool additive);

    // Binds texture on stage 0 with the address modes and filters of its sampler words; the context
    // skips what is already set.
    void BindSpriteTexture(qzRenderContext& context, qzTexture* texture);

    // The GUI manager the draw calls, none while there is none.
    void SetGui(SpriteBatchGui* gui) { m_gui = gui; }
    SpriteBatchGui* Gui() const { return m_gui; }
    // The renderable that draws the batch (set by SpriteBatchRenderable).
    void SetRenderable(SpriteBatchRenderable* renderable) { m_renderable = renderable; }
    SpriteBatchRenderable* Renderable() const { return m_renderable; }

    // ---- state, for statistics and tests ----
    uint32_t TransformCount() const { return m_transformCount; }
    uint32_t ColorCount() const { return m_colorCount; }
    uint32_t ItemCount() const { return m_itemCount; }
    uint32_t HighWater(Pool pool) const { return pool < kPoolCount ? m_highWater[pool] : 0; }
    const BatchLayerTree& Tree() const { return m_tree; }
    // Items recorded by the last Draw; transforms decomposed by it.
    uint32_t DrawnItems() const { return m_drawnItems; }
    uint32_t Decompositions() const { return m_decompositions; }
    // The transform stack the last item's transform went to (0 after Draw).
    int CurrentStack() const { return m_currentStack; }

private:
    // The per-draw cache of the last item.
    struct DrawCache {
        uint16_t flags;
        uint16_t transform;
        uint16_t parentTransform;
        uint16_t color;
        bool additive;
    };

    void DrawItem(qzRenderContext& context, BatchItem& item, int32_t key);
    // Identity tops on both 2-D stacks (their spare entries).
    void ReplaceTopsWithIdentity();
    // A view wider (or taller) than the handheld screen would show items past its edges in the margins
    // around it: the viewport is cut to the screen's rectangle for the items, and their mapping widened
    // to match, so that every pixel stays where it was. False (nothing recorded) when the screen already
    // covers the viewport or the viewport is not known; saved is the viewport to give back after.
    bool ClipItemsToScreen(qzRenderContext& context, qzRenderStateCache::Viewport* saved);
    // Asks for an item's transform and colour records ahead of its draw.
    void PrefetchRecords(const BatchItem& item) const {
        if (item.transform < kPoolSize) __builtin_prefetch(&m_transforms[item.transform]);
        if (item.color < kPoolSize) __builtin_prefetch(&m_colors[item.color]);
    }
    // ApplyColor, PlaceFlatItem and RecordItemConstants run once per item: each goes into its caller
    // (defined in the source file, which alone calls them).
    [[gnu::always_inline]] inline void ApplyColor(const BatchItem& item);
    // Makes the record's position, rotation and scale the top of a 2-D stack for the items. An own
    // transform (row vectors) takes the layer key as its depth first.
    void DecomposeIntoStack(BatchTransform& record, int stack, bool mirrorRows, bool noMirroring,
                            int32_t key);
    // The same for an own transform in the screen's plane, straight from the record.
    [[gnu::always_inline]] inline void PlaceFlatItem(const BatchTransform& record, bool noMirroring);
    void SetItemTop(float a, float b, float c, float d, float scaleZ, const Vec3& position);
    // The same with the identity transform.
    void SetStackIdentity(int stack);
    // Sends what changed of the item constants since the last item.
    [[gnu::always_inline]] inline void RecordItemConstants(qzRenderContext& context, bool textured,
                                                           bool additive);
    // The constants of a stack top, from the entry just placed there.
    void SetTopConstants(int stack, const Vec3& position, const Quat& rotation, const Vec3& scale);
    void RefreshScreenMapping();
    void LogPoolFull(Pool pool);
    // HasRoom's answer when a pool is short: the log lines, false.
    bool LogNoRoom(uint32_t transforms, uint32_t colors, uint32_t items);
    // AddItem's answer for an item not taken: the log line, false.
    bool LogNotTaken(uint16_t item);
    // Keeps m_mappingColumns up to date with m_itemMapping.
    void KeepMappingColumns();
    void StartFrameIfDrawn() {
        if (m_drawn) EndFrame();
    }
    uint16_t Take(Pool pool, uint32_t& count) {
        StartFrameIfDrawn();
        if (count >= kPoolSize) {
            LogPoolFull(pool);
            return BatchItem::kNone;
        }
        const uint16_t index = static_cast<uint16_t>(count++);
        if (count > m_highWater[pool]) m_highWater[pool] = count;
        return index;
    }

    uint32_t m_colorCount = 0;
    uint32_t m_transformCount = 0;
    uint32_t m_itemCount = 0;
    uint32_t m_currentColor = kWhite;
    BatchLayerTree m_tree;
    uint32_t m_highWater[kPoolCount] = {kHighWaterStart, kHighWaterStart, kHighWaterStart};
    bool m_poolFullLogged[kPoolCount] = {};

    BatchTransform m_transforms[kPoolSize];
    BatchColor m_colors[kPoolSize];
    BatchItem m_items[kPoolSize];

    DrawCache m_cache = {};
    int m_currentStack = 0;
    qzCamera* m_camera = nullptr;
    const qzShaderPair* m_itemPair = nullptr; // the 2-D pipeline, for the draw in progress
    // The camera's view-projection x the items' screen mapping, for the draw in progress.
    Matrix4 m_itemMapping;
    // Its columns, for the item constants' products four rows at a time.
    alignas(16) float m_mappingColumns[4][4] = {};
    // Constants 0-3 and 4-7 of the current stack tops, and what of the item constants is to be sent
    // again: within the item loop nothing else records into the context.
    Matrix4 m_vertexTransform;
    Matrix4 m_parentMatrix;
    bool m_sendTransform = true;
    bool m_sendParent = true;
    bool m_colorSent = false;
    uint32_t m_sentColor = 0;
    int m_sentPixelFlags = -1;

    SpriteBatchGui* m_gui = nullptr;
    SpriteBatchRenderable* m_renderable = nullptr;
    qzTexture* m_white = nullptr;
    bool m_endOfFrameClear = false;
    int32_t m_keyBase = 0;
    bool m_staleLogged = false; // once per draw
    bool m_drawn = false;       // drawn since the last EndFrame
    uint32_t m_drawnItems = 0;
    uint32_t m_decompositions = 0;
};
