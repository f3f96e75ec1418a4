/*
 * Pins down the order in which the state machine calls its listener and how its timers run. A test
 * requests states, advances the machine with Step and compares the recorded calls with an exact
 * list. Requests can also come from inside the callbacks, and these are followed within the same
 * step. The timers use -1 as the previous time of a state that has not been stepped since it was
 * entered.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/object/qzStateMachine.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/support/LogCapture.h"

namespace {

// Logs every call with the machine's states; optional reactions request further states.
class Listener : public qzStateListener {
public:
    void OnStateEnter() override {
        log.push_back("enter " + std::to_string(machine.GetCurrentState()));
        if (onEnter) onEnter();
    }
    void OnStateUpdate() override {
        log.push_back("update " + std::to_string(machine.GetCurrentState()));
        if (onUpdate) onUpdate();
    }
    // On exit the machine has already moved its states on, so the state being left is read as the
    // previous one.
    void OnStateExit() override { log.push_back("exit " + std::to_string(machine.GetPreviousState())); }

    // The machine gets this before log and the reactions are constructed, since members are built
    // in order. That works as long as it calls the listener from Step and not from its
    // constructor.
    qzStateMachine machine{this};
    Strings log;
    std::function<void()> onEnter, onUpdate;
};

// -1 stands for no state in all three state getters, and for the previous time it means not
// stepped yet.
TEST(qzStateMachine, StartsBeforeAnyStateWithTimersCleared) {
    qzStateMachine machine;
    EXPECT_TRUE(machine.IsFirst());
    EXPECT_EQ(machine.GetCurrentState(), -1);
    EXPECT_EQ(machine.GetPreviousState(), -1);
    EXPECT_EQ(machine.GetNextState(), -1);
    EXPECT_FALSE(machine.IsChangePending());
    EXPECT_EQ(machine.GetTime(), 0.0f);
    EXPECT_EQ(machine.GetPreviousTime(), -1.0f);
    EXPECT_EQ(machine.GetEventState(), 0);
}

TEST(qzStateMachine, FirstStepEntersWithoutLeavingAndFollowsRequestsMadeOnEntry) {
    Listener l;
    l.onEnter = [&] {
        // The condition limits the request to the first entry. Without it, entering 1 would
        // request 1 again, and the entry would not settle.
        if (l.machine.GetCurrentState() == -1) l.machine.RequestState(1);
    };
    l.machine.Step(0.1f);
    // State -1 is entered with no exit before it. The request made there is followed at once, and
    // the update runs just once, in state 1.
    EXPECT_EQ(l.log, (Strings{"enter -1", "exit -1", "enter 1", "update 1"}));
    EXPECT_FALSE(l.machine.IsFirst());
    EXPECT_EQ(l.machine.GetCurrentState(), 1);
    EXPECT_EQ(l.machine.GetPreviousState(), -1);
    EXPECT_FLOAT_EQ(l.machine.GetTime(), 0.1f);
    EXPECT_EQ(l.machine.GetPreviousTime(), 0.0f);
    EXPECT_EQ(l.machine.GetFramesInState(), 1u);
}

TEST(qzStateMachine, ARequestIsEnteredAtTheNextStepWithItsTimersRestarted) {
    Listener l;
    l.machine.Step(0.1f);
    l.machine.Step(0.1f);
    // Drops the entry and updates of state -1, so the list below holds only what the request
    // causes.
    l.log.clear();
    l.machine.RequestState(4);
    EXPECT_EQ(l.machine.GetCurrentState(), -1) << "nothing changes before the step";
    l.machine.Step(0.25f);
    EXPECT_EQ(l.log, (Strings{"exit -1", "enter 4", "update 4"}));
    // The state that was left is -1 itself, not an unset value.
    EXPECT_EQ(l.machine.GetPreviousState(), -1);
    EXPECT_FLOAT_EQ(l.machine.GetTime(), 0.25f);
    EXPECT_EQ(l.machine.GetPreviousTime(), 0.0f);
    EXPECT_EQ(l.machine.GetFramesInState(), 1u);
    EXPECT_EQ(l.machine.GetFramesWithStep(), 1u);
}

TEST(qzStateMachine, TheLaterOfTwoRequestsWins) {
    Listener l;
    l.machine.Step(0.1f);
    l.machine.RequestState(2);
    l.machine.RequestState(3);
    // State 2 is overwritten before the step and is not passed through: the previous state is
    // still -1.
    l.machine.Step(0.1f);
    EXPECT_EQ(l.machine.GetCurrentState(), 3);
    EXPECT_EQ(l.machine.GetPreviousState(), -1);
}

TEST(qzStateMachine, ARequestMadeInTheUpdateIsEnteredInTheSameStep) {
    Listener l;
    l.onUpdate = [&] {
        if (l.machine.GetCurrentState() == -1) l.machine.RequestState(7);
    };
    l.machine.Step(0.1f);
    // State 7 is entered after the update, so it gets no update in this step. Its time stays 0 and
    // its frame count 0 until the next one.
    EXPECT_EQ(l.log, (Strings{"enter -1", "update -1", "exit -1", "enter 7"}));
    EXPECT_EQ(l.machine.GetCurrentState(), 7);
    EXPECT_EQ(l.machine.GetTime(), 0.0f);
    EXPECT_EQ(l.machine.GetPreviousTime(), -1.0f) << "just entered";
    EXPECT_EQ(l.machine.GetFramesInState(), 0u);
    l.log.clear();
    l.machine.Step(0.1f);
    EXPECT_EQ(l.log, (Strings{"update 7"})) << "entered once only";
}

TEST(qzStateMachine, RequestingTheCurrentStateReEntersIt) {
    Listener l;
    l.machine.Step(0.1f);
    l.machine.RequestState(5);
    l.machine.Step(0.1f);
    l.machine.Step(0.1f);
    l.log.clear();
    l.machine.RequestState(5);
    l.machine.Step(0.1f);
    EXPECT_EQ(l.log, (Strings{"exit 5", "enter 5", "update 5"}));
    // Two steps had already been counted in state 5, so a count of 1 shows that re-entering
    // restarts the timers.
    EXPECT_EQ(l.machine.GetFramesInState(), 1u);
}

TEST(qzStateMachine, TimersCountOnlyPositiveStepsAsStepFrames) {
    qzStateMachine machine; // no listener: only state and timers, as path movers use it
    // Four steps make four frames, but just two have a positive length, and 0.1 + 0.2 gives the
    // time. The last step is 0, so time and previous time end up equal.
    for (float dt : {0.1f, 0.0f, 0.2f, 0.0f}) machine.Step(dt);
    EXPECT_EQ(machine.GetCurrentState(), -1);
    EXPECT_EQ(machine.GetFramesInState(), 4u);
    EXPECT_EQ(machine.GetFramesWithStep(), 2u);
    EXPECT_FLOAT_EQ(machine.GetTime(), 0.3f);
    EXPECT_FLOAT_EQ(machine.GetPreviousTime(), 0.3f);
    machine.RequestState(3);
    // A step of length 0 still carries out the request, without counting as a step frame.
    machine.Step(0.0f);
    EXPECT_EQ(machine.GetCurrentState(), 3);
    EXPECT_EQ(machine.GetFramesWithStep(), 0u);
}

TEST(qzStateMachine, RestartingTheTimeKeepsAJustEnteredStateMarked) {
    qzStateMachine machine;
    machine.RequestState(1);
    machine.Step(0.5f);
    machine.RequestState(2);
    machine.Step(0.5f);
    machine.RestartTime(0.125f);
    // The previous time takes over the 0.5 that had been reached, while the time itself jumps to
    // 0.125.
    EXPECT_EQ(machine.GetTime(), 0.125f);
    EXPECT_EQ(machine.GetPreviousTime(), 0.5f);

    // Not stepped since it was entered: the previous time stays -1.
    qzStateMachine fresh;
    fresh.RestartTime(0.25f);
    EXPECT_EQ(fresh.GetTime(), 0.25f);
    EXPECT_EQ(fresh.GetPreviousTime(), -1.0f);
}

TEST(qzStateMachine, StatesThatKeepAskingForEachOtherOnEntryStopWithALogLine) {
    LogCapture log;
    Listener l;
    // From -1 this asks for 1, then 1 asks for 2 and 2 asks for 1, so the entry does not settle by
    // itself.
    l.onEnter = [&] { l.machine.RequestState(l.machine.GetCurrentState() == 1 ? 2 : 1); };
    l.machine.Step(0.1f);
    EXPECT_TRUE(log.Contains("qzStateMachine::Enter(ERROR)"));
    // The request still open when the loop is cut is dropped; kept, it would start the loop again
    // at the next step.
    EXPECT_FALSE(l.machine.IsChangePending());
    const int32_t state = l.machine.GetCurrentState();
    // Which of the two it ends in depends on where the machine cuts the loop, so either is
    // accepted. The update still runs afterwards.
    EXPECT_TRUE(state == 1 || state == 2);
    EXPECT_EQ(l.log.back(), "update " + std::to_string(state));
}

TEST(qzStateMachine, AnEntryLoopThatIsCutStaysInTheLastStateItEntered) {
    LogCapture log;
    Listener l;
    l.onEnter = [&] { l.machine.RequestState(l.machine.GetCurrentState() == 1 ? 2 : 1); };
    l.machine.Step(0.1f);
    ASSERT_TRUE(log.Contains("qzStateMachine::Enter(ERROR)"));
    std::string lastEnter;
    // rfind with position 0 matches only at the start of the line, so this keeps the last line
    // that begins with "enter ".
    for (const std::string& line : l.log)
        if (line.rfind("enter ", 0) == 0) lastEnter = line;
    EXPECT_EQ(lastEnter, "enter " + std::to_string(l.machine.GetCurrentState()));
    // The next change leaves the state that was entered.
    l.onEnter = nullptr;
    l.log.clear();
    l.machine.RequestState(9);
    l.machine.Step(0.1f);
    // "enter " is six characters long, so substr(6) leaves the state number. The exit must name
    // the state whose entry was last reported.
    EXPECT_EQ(l.log.front(), "exit " + lastEnter.substr(6));
}

} // namespace
