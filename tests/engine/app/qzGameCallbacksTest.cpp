#include <gtest/gtest.h>

#include "engine/app/qzApplication.h"
#include "engine/app/qzGameCallbacks.h"
#include "engine/core/PendingRequestList.h"
#include "engine/core/qzSystemEvents.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/state/qzStateManager.h"

namespace {

int g_completions = 0;

void CountCompletion(void*, const uint8_t*, uint32_t, int32_t) {
    ++g_completions;
}

PendingRequest* CompletedRequest() {
    auto* request = new PendingRequest;
    request->kind = 1;
    request->state = PendingRequest::kCompleted;
    request->completion = &CountCompletion;
    return request;
}

} // namespace

TEST(qzGameCallbacks, InitFrameAndShutdown) {
    qzStateManager::Init();
    GameInit();
    EXPECT_TRUE(qzStateManager::IsActive());
    EXPECT_TRUE(HasSystemEventListener(3, &OnQuitRequest));
    // State switches play through the screen transition in the fade layer.
    ASSERT_NE(qzStateManager::Transition(), nullptr);
    EXPECT_EQ(qzStateManager::FadeLayer(), qzRenderList::Layer(qzRenderLayer::kBit_Fade));
    // The first states are asked for; without a state table none of them is known.
    EXPECT_EQ(StartStateAfterDevInit(), -1);
    EXPECT_EQ(qzStateManager::RequestedState(), -1);

    PendingRequestList* kept = PendingRequests(0);
    PendingRequestList* dropped = PendingRequests(1);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(PendingRequests(2), nullptr);
    g_completions = 0;
    ASSERT_TRUE(kept->Add(CompletedRequest()));
    ASSERT_TRUE(dropped->Add(CompletedRequest()));
    GameFrame();
    EXPECT_EQ(g_completions, 2);
    EXPECT_EQ(kept->Count(), 1u);
    EXPECT_EQ(dropped->Count(), 0u);

    GameShutdown();
    EXPECT_FALSE(HasSystemEventListener(3, &OnQuitRequest));
    EXPECT_EQ(kept->Count(), 0u);
    EXPECT_EQ(qzStateManager::Transition(), nullptr);
    qzStateManager::Init();
}
