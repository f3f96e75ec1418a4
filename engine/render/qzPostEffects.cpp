/*
 * Keeps the one depth-fog record and puts the post pass, the final blit and the screenshot hooks
 * into their layers. Installing ends with a fog reset, so fog set before it is lost and has to be
 * set again afterwards.
 */
#include "engine/render/qzPostEffects.h"

#include "engine/render/qzFinalBlit.h"
#include "engine/render/qzPostEffectPass.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzScreenshot.h"

namespace {

qzDepthFogSettings g_fog = {0.0f, 100.0f, {0.75f, 0.75f, 0.75f, 0.0f}, 0, {0.0f, 0.0f, 0.0f, 0.0f}};

} // namespace

qzDepthFogSettings& qzPostEffects::Settings() {
    return g_fog;
}

void qzPostEffects::ResetDepthFog() {
    g_fog = {0.0f, 100.0f, {0.75f, 0.75f, 0.75f, 0.0f}, 0, {0.0f, 0.0f, 0.0f, 0.0f}};
}

void qzPostEffects::SetDepthFog(float start, float end, float red, float green, float blue) {
    g_fog.start = start;
    g_fog.end = end;
    g_fog.color[0] = red;
    g_fog.color[1] = green;
    g_fog.color[2] = blue;
    g_fog.color[3] = 1.0f;
    // Start 10 and end 50 give 100 and 2400. Both must be recomputed whenever either distance
    // changes.
    g_fog.params[0] = start * start;
    g_fog.params[1] = end * end - start * start;
    g_fog.on = 1;
}

void qzPostEffects::InstallInLayers() {
    qzPostEffectPass& pass = qzPostEffectPass::Get();
    // The lens warp and the eye cameras follow the same start-up option.
    if (qzRenderList::StereoRequested())
        pass.parameters.flags |= qzPostEffectPass::kEffect_LensWarp;
    else
        pass.parameters.flags &= ~qzPostEffectPass::kEffect_LensWarp;
    if (qzRenderLayer* lit = qzRenderList::Layer(qzRenderLayer::kBit_LitScene)) {
        // The pass goes in ahead of the screenshot hook, since its flat-scene test counts post
        // draws that come before it.
        lit->AddPostDraw(&pass);
        lit->AddPostDraw(&qzScreenshot::Get(0));
    }
    if (qzRenderLayer* last = qzRenderList::Layer(qzRenderLayer::kBit_Final)) {
        last->AddPostDraw(&qzFinalBlit::Get());
        last->AddPostDraw(&qzScreenshot::Get(1));
    }
    ResetDepthFog();
}
