// A stand-in scene until the game's states draw their own: the scene layer cleared to a colour and the
// demo texture drawn as one quad in world units through the layer's camera (the default screen camera,
// 64 pixels a unit). The game adds it at init and removes it at shutdown, before the layers go.
// Engine thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/qzRenderable.h"

class qzTexture;
class qzTextureCache;

class DemoBackdrop : public qzRenderable {
public:
    static constexpr const char* kTextureName = "autoload:demo.tex";
    static constexpr uint32_t kClearColor = 0xFF183050u; // A8R8G8B8
    // Half the quad's side in world units: 256 pixels of a 1920 x 1080 back buffer.
    static constexpr float kHalfSize = 4.0f;

    // cache: where the texture is acquired (none: the process's cache).
    explicit DemoBackdrop(qzTextureCache* cache = nullptr, const char* textureName = kTextureName);
    // Leaves the layer and releases the texture.
    ~DemoBackdrop() override;

    // Acquires the texture, clears the scene layer to clearColor and joins it. False, with a log line,
    // when there is no scene layer or the layer refuses it. Adding twice keeps one texture reference.
    bool AddToScene();
    // Leaves every layer, gives the scene layer its clear colour back and releases the texture.
    void RemoveFromScene();
    bool IsAdded() const { return m_texture != nullptr; }

    // The quad: centre and half extents in world units.
    void SetQuad(float centreX, float centreY, float halfWidth, float halfHeight);

    // Textured quad through the UI-node pair (texture x c1 + c0). Draws nothing until the texture is
    // ready or when it has no device texture (a missing file): the layer's clear still shows.
    void Draw(qzRenderLayer& layer, qzRenderContext& context) override;

    // The game's one backdrop, added at init and removed at shutdown, with the demo's lit creatures
    // (DemoCreatures) and model (DemoModel) in front of it.
    static void Install();
    static void Uninstall();

    uint32_t clearColor = kClearColor;

private:
    qzTextureCache& Cache() const;

    qzTextureCache* m_cache;
    std::string m_textureName;
    qzTexture* m_texture = nullptr;
    uint32_t m_savedClearColor = 0;
};
