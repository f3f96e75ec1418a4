/*
 * Plays one animation of a bank and shows its current frame on a sprite quad. Play swaps the banks
 * and restarts the playback; Update then requests the frame's page, places the quad, advances time
 * and puts the quad in or out of the layer. Each of the two bank slots holds its own reference.
 * Pages and animation data lie inside their bank, so Play and ReleasePages give pages back before
 * the bank.
 */
#include "engine/object/qzAnimInstance.h"

#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/render/qzAnimBankCache.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTexture.h"

// Time beyond the frame's duration carries over: with 0.08 s spent in a 0.1 s frame, speed 2 and
// step 0.02 add 0.04, so the next frame starts at 0.02. Time is added before the test for
// remaining loops, so it keeps growing while a finished animation rests.
void qzAnimPlayback::Advance(float step) {
    frameChanged = 0;
    if (speed == 0.0f) return;
    const float scaled = speed * step;
    totalTime += scaled;
    const uint32_t frameCount = animation ? animation.FrameCount() : 0;
    if (frameCount == 0) return;
    frameTime += scaled;
    if (loopsLeft == 0) return;
    const qzAnimFrame frame = animation.Frame(frameIndex);
    // A frame index set past the end (a loop start out of range) rests where it is.
    if (!frame) return;
    const float duration = frame.Duration();
    if (frameTime < duration) return;
    const float before = frameTime;
    frameTime -= duration;
    ++frameIndex;
    frameChanged = 1;
    if (frameIndex < frameCount) return;
    // The last of 4 frames, index 3, has stepped to 4 here. With one loop left the count drops to
    // 0 and the index goes back to 3; with two left it drops to 1 and playback goes on at the loop
    // start.
    if (loopsLeft != kLoopForever) --loopsLeft;
    if (loopsLeft == 0) {
        frameIndex = frameCount - 1;
        frameTime = before;
    } else {
        frameTime -= loopTimeOffset;
        ++loopCounter;
        frameIndex = loopStartFrame;
    }
}

namespace {

bool PageReady(const qzAnimPage* page) {
    return page && page->TexturesCreated() && page->mainTexture && page->mainTexture->IsReady();
}

// A use taken with RequestLoad is given back only where one was taken: pages without pixels are ignored.
void ReleasePage(qzAnimPage* page) {
    if (page && page->HasImage()) page->Release();
}

} // namespace

qzAnimInstance::qzAnimInstance() {
    Construct(nullptr);
}

qzAnimInstance::qzAnimInstance(qzRenderLayer* layer) {
    Construct(layer);
}

void qzAnimInstance::Construct(qzRenderLayer* layer) {
    m_layer = layer;
    m_playback = qzAnimPlayback();
}

// The layer was given the address of m_quad, so the quad has to leave it before the member is
// destroyed.
qzAnimInstance::~qzAnimInstance() {
    ReleasePages();
    RemoveFromLayer();
}

void qzAnimInstance::Play(const char* bankName, bool useFirstAnimation, uint32_t animationHash, float speed) {
    // The bank shown so far becomes the previous bank, whose pages stay drawable until the new page is
    // ready. The previous bank before it goes, and with it any page of ours that lives in it: its page
    // records die with the bank.
    qzAnimBank* const leaving = m_previousBank;
    // When both slots name the same bank, the reference held by m_bank outlives the release below,
    // so its pages can stay.
    if (leaving && leaving != m_bank) {
        if (m_quad.currentPage && m_quad.currentPage->bank == leaving) {
            ReleasePage(m_quad.currentPage);
            m_quad.currentPage = nullptr;
        }
        if (m_quad.fallbackPage && m_quad.fallbackPage->bank == leaving) {
            ReleasePage(m_quad.fallbackPage);
            m_quad.fallbackPage = nullptr;
        }
    }
    if (leaving) leaving->Release();
    m_previousBank = m_bank;

    m_bank = qzAnimBankCache::GetOrLoad(bankName, category);
    m_playback = qzAnimPlayback();
    if (m_bank)
        m_playback.animation =
            useFirstAnimation ? m_bank->Animation(0) : m_bank->FindAnimation(animationHash);
    m_playback.speed = speed;
    m_playback.frameChanged = 1;
    m_animationHash = animationHash;
}

void qzAnimInstance::PlayByName(const char* bankName, const char* animationName, float speed) {
    const uint32_t hash = animationName ? HashString(animationName, std::strlen(animationName)) : 0;
    Play(bankName, false, hash, speed);
}

qzAnimPage* qzAnimInstance::FramePage() const {
    if (!m_bank) return nullptr;
    uint32_t pageIndex = 0;
    if (const qzAnimFrame frame =
            m_playback.animation ? m_playback.animation.Frame(m_playback.frameIndex) : qzAnimFrame())
        pageIndex = frame.PageIndex();
    return m_bank->Page(pageIndex);
}

void qzAnimInstance::Update(float step) {
    if (!m_bank) return;
    if (m_playback.animation) {
        qzAnimPage* page = FramePage();
        // The fallback slot follows the last ready page. When the frame moves from page A to an
        // unready page B, B becomes current and A stays as fallback; once B is ready, A is given
        // back and B fills both slots, with a load request for each.
        if (PageReady(page) && page != m_quad.fallbackPage) {
            ReleasePage(m_quad.fallbackPage);
            // Both bank slots now name the same bank, and ReleasePages releases each slot, so the
            // second one needs its own reference.
            m_bank->AddRef();
            if (m_previousBank) m_previousBank->Release();
            m_previousBank = m_bank;
            m_quad.fallbackPage = page;
            page->RequestLoad(dynamicQuads != 0);
        }
        if (page != m_quad.currentPage) {
            ReleasePage(m_quad.currentPage);
            if (page) {
                page->RequestLoad(dynamicQuads != 0);
                m_quad.SetLocalBounds(
                    {{page->left + page->width / 2.0f, page->top + page->height / 2.0f, 0.0f},
                     {page->width / 2.0f, page->height / 2.0f, 0.0f}});
            }
        }
        m_quad.currentPage = page;

        // The local transform has to stay pushed until the quad's matrix is composed with the
        // offset. The world values are read before that and leave the offset out.
        qzTransformStack::Push(local.position, local.rotation, local.scale, m_groupMask,
                               qzTransformStack::kSceneStack);
        qzTransformStack::Top(qzTransformStack::kSceneStack, &worldPosition, &worldRotation, &worldScale);
        qzTransformStack::TopMatrix(qzTransformStack::kSceneStack, &worldMatrix);
        Matrix4 quadMatrix;
        qzTransformStack::ComposeMatrix(offset.position, offset.rotation, offset.scale, &quadMatrix);
        m_quad.SetWorldMatrix(quadMatrix);
        qzTransformStack::Pop(qzTransformStack::kSceneStack);
    }

    m_playback.Advance(step);

    if (visible)
        AddToLayer();
    else
        RemoveFromLayer();

    m_quad.firstIndex =
        m_bank->FrameQuads() ? int32_t(m_playback.frameIndex * qzAnimPage::kIndicesPerQuad) : -1;
}

// Goes from the narrowest scope to the widest and stops at the first hit, so a frame's entry hides
// one with the same key in its animation, page or bank.
const uint8_t* qzAnimInstance::FindNamedEntry(uint32_t key) const {
    if (!m_bank || !m_bank->HasData()) return nullptr;
    const qzAnimAnimation animation = m_playback.animation;
    if (animation) {
        if (const qzAnimFrame frame = animation.Frame(m_playback.frameIndex))
            if (const uint8_t* found = qzAnimNamedSet::Find(frame.NamedSet(), key)) return found;
        if (const uint8_t* found = qzAnimNamedSet::Find(animation.NamedSet(), key)) return found;
    }
    if (const qzAnimPage* page = FramePage())
        if (const uint8_t* found = qzAnimNamedSet::Find(page->NamedSet(), key)) return found;
    return qzAnimNamedSet::Find(m_bank->NamedSet(), key);
}

const uint8_t* qzAnimInstance::FindNamedEntryByName(const char* name) const {
    return name ? FindNamedEntry(HashString(name, std::strlen(name))) : nullptr;
}

bool qzAnimInstance::HasAnimation(const char* name) const {
    if (!m_bank || !name) return false;
    return bool(m_bank->FindAnimation(HashString(name, std::strlen(name))));
}

void qzAnimInstance::AddToLayer() {
    if (!m_layer || m_inLayer) return;
    // The flag is set only when the layer took the quad, so a refused Add is tried again at the
    // next visible Update.
    if (m_layer->Add(&m_quad)) m_inLayer = 1;
}

void qzAnimInstance::RemoveFromLayer() {
    if (!m_layer || !m_inLayer) return;
    m_layer->Remove(&m_quad);
    m_inLayer = 0;
}

void qzAnimInstance::ReleasePages() {
    ReleasePage(m_quad.currentPage);
    ReleasePage(m_quad.fallbackPage);
    m_quad.currentPage = m_quad.fallbackPage = nullptr;
    // The animation lies in the bank's data, which may go with the last reference.
    m_playback.animation = qzAnimAnimation();
    if (m_bank) m_bank->Release();
    if (m_previousBank) m_previousBank->Release();
    m_bank = m_previousBank = nullptr;
}
