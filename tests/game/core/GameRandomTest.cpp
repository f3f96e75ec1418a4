/*
 * Pins the number sequence that GameSrand and GameRand produce from their shared state, since code
 * that seeds it relies on identical draws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/core/GameRandom.h"

namespace {

std::vector<int> Draw(int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(GameRand());
    return values;
}

TEST(GameRandom, GivesTheRuntimeSequenceForASeed) {
    GameSrand(1);
    // Exact values are needed: a different generator would also repeat itself for equal seeds.
    EXPECT_EQ(Draw(10), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
}

TEST(GameRandom, ReseedingRepeatsTheSequence) {
    GameSrand(12345);
    const std::vector<int> first = Draw(50);
    GameSrand(12345);
    EXPECT_EQ(Draw(50), first);
    GameSrand(12346);
    EXPECT_NE(Draw(50), first);
    for (int v : first) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 0x7FFF);
    }
}

} // namespace
