/*
 * Checks how the manager moves text boxes between its active, idle and queue lists and who deletes
 * them. A box is on the active or the idle list according to whether it is shown, and may be on
 * the queue as well, since it has separate links for each list. Enqueue shows a box if the queue
 * was empty and hides it otherwise; an attack press on a fully revealed head deletes it and shows
 * the next. Boxes are made with plain new and handed to the manager, and a map of deletions by
 * name proves that each goes exactly once.
 */
#include "game/ui/TextBoxManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/game/ui/TextBoxTestSupport.h"

namespace {

using textbox_test::kRect;

// Counts its deletions by name: a box deleted twice or never shows in the counts.
struct CountedBox : TextBox {
    // The base is built with no text and no font. The font must be set before the text, because
    // the text is laid out with it.
    CountedBox(std::map<std::string, int>* deletions, const std::string& name, const DsFont& font)
        : TextBox("", nullptr, 0, 0, 20, 0, kRect), deletions(deletions), name(name) {
        UseFont(&font, 0);
        SetText("one two", 0);
    }
    ~CountedBox() override { ++(*deletions)[name]; }
    std::map<std::string, int>* deletions;
    std::string name;
};

class TextBoxManagerTest : public textbox_test::TextBoxTest {
protected:
    // The caller has to get the box onto the active or idle list, where the manager will delete
    // it, or delete it itself.
    CountedBox* Box(const std::string& name) { return new CountedBox(&deletions, name, font); }
    // Reveals a box's one page and presses attack for one manager update.
    void FinishAndPress(TextBox* box) {
        // Far more than the 7 glyphs of "one two", so the page counts as complete when the press
        // is handled.
        box->revealed = 100 * TextBox::kOne;
        GameTick::Get().newlyPressed = kButton_Attack;
        manager->Update(false);
        // The key state is global and nothing else clears it here, so a later update would see the
        // press again.
        GameTick::Get().newlyPressed = 0;
    }
    static bool OnList(const TextBoxManager& m, uint32_t list, const TextBox* box) {
        for (const TextBox* b = m.List(list).head; b; b = b->links[list].next)
            if (b == box) return true;
        return false;
    }

    // Declared before the manager so that it is destroyed after it: the manager's destructor
    // deletes boxes, and these still write their counts here.
    std::map<std::string, int> deletions;
    std::unique_ptr<TextBoxManager> manager = std::make_unique<TextBoxManager>();
};

TEST_F(TextBoxManagerTest, QueueShowsOneBoxAtATimeAndDeletesEachOnce) {
    CountedBox* a = Box("a");
    CountedBox* b = Box("b");
    CountedBox* c = Box("c");
    for (TextBox* box : {static_cast<TextBox*>(a), static_cast<TextBox*>(b), static_cast<TextBox*>(c)})
        manager->Enqueue(box, true);
    // The three counts overlap: all three boxes are queued, and of the same three one is active
    // and two are idle.
    EXPECT_EQ(manager->List(TextBox::kList_Queue).count, 3);
    EXPECT_EQ(manager->List(TextBox::kList_Active).count, 1);
    EXPECT_EQ(manager->List(TextBox::kList_Idle).count, 2);
    EXPECT_TRUE(a->shown);
    EXPECT_FALSE(b->shown);
    EXPECT_EQ(b->owner, manager.get()); // given the manager on the retry
    EXPECT_FALSE(manager->IsIdle());

    // Attack on an unfinished head does nothing.
    GameTick::Get().newlyPressed = kButton_Attack;
    a->revealed = 0;
    manager->Update(false);
    GameTick::Get().newlyPressed = 0;
    EXPECT_EQ(deletions["a"], 0);

    FinishAndPress(a);
    EXPECT_EQ(deletions["a"], 1);
    // Deleting the head moves b up and from idle to active in the same update, with its text at
    // the first line.
    EXPECT_EQ(manager->List(TextBox::kList_Queue).head, b);
    EXPECT_TRUE(b->shown);
    EXPECT_TRUE(OnList(*manager, TextBox::kList_Active, b));
    EXPECT_FALSE(OnList(*manager, TextBox::kList_Idle, b));
    EXPECT_EQ(b->FirstLine(), 0u);

    FinishAndPress(b);
    FinishAndPress(c);
    EXPECT_TRUE(manager->IsIdle());
    EXPECT_EQ(manager->List(TextBox::kList_Active).count, 0);
    EXPECT_EQ(deletions, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
    // Popping an empty queue is allowed and reports false.
    EXPECT_FALSE(manager->PopQueue());
    // Each box took its labels out of the GUI when it was deleted.
    EXPECT_EQ(gui.Count(), 0u);
}

TEST_F(TextBoxManagerTest, EnqueuingTwiceQueuesOnce) {
    CountedBox* a = Box("a");
    manager->Enqueue(a, true);
    manager->Enqueue(a, true); // the queue is not empty now: hidden, still queued once
    EXPECT_EQ(manager->List(TextBox::kList_Queue).count, 1);
    // The second call finds the queue occupied, even though by this same box, and so moves it from
    // active to idle.
    EXPECT_FALSE(a->shown);
    EXPECT_EQ(manager->List(TextBox::kList_Idle).count, 1);
    EXPECT_EQ(manager->List(TextBox::kList_Active).count, 0);
    // A list refuses a box it already holds, which keeps its links from being overwritten.
    EXPECT_FALSE(manager->AddToList(a, TextBox::kList_Queue));
}

TEST_F(TextBoxManagerTest, DestroyingDeletesActiveAndIdleBoxesOnceAndOnlyUnlinksTheQueue) {
    CountedBox* shown = Box("shown");
    CountedBox* queued = Box("queued");
    CountedBox* idle = Box("idle");
    // Show and Hide need an owner to find the lists. These two boxes never enter the queue, so it
    // is set by hand.
    shown->owner = manager.get();
    shown->Show();
    manager->Enqueue(queued, true);
    manager->Enqueue(Box("behind"), true);
    idle->owner = manager.get();
    idle->Hide();
    // The queue was empty when "queued" came, so it is shown beside "shown"; "behind" had to wait
    // and is idle beside "idle".
    EXPECT_EQ(manager->List(TextBox::kList_Active).count, 2);
    EXPECT_EQ(manager->List(TextBox::kList_Idle).count, 2);
    manager.reset();
    // The queued boxes are on the active or idle list too, so deleting them through the queue as
    // well would count them twice.
    EXPECT_EQ(deletions,
              (std::map<std::string, int>{{"shown", 1}, {"queued", 1}, {"idle", 1}, {"behind", 1}}));
    EXPECT_EQ(gui.Count(), 0u);
}

TEST_F(TextBoxManagerTest, ABoxDeletedByItsUserLeavesEveryList) {
    CountedBox* a = Box("a");
    CountedBox* b = Box("b");
    manager->Enqueue(a, true);
    manager->Enqueue(b, true);
    // The box's own destructor unlinks it. Unlike a finished head, this does not bring up the next
    // box: b becomes the head but stays idle.
    delete a;
    EXPECT_EQ(manager->List(TextBox::kList_Queue).count, 1);
    EXPECT_EQ(manager->List(TextBox::kList_Queue).head, b);
    EXPECT_EQ(manager->List(TextBox::kList_Queue).tail, b);
    EXPECT_EQ(manager->List(TextBox::kList_Active).count, 0);
    EXPECT_EQ(manager->List(TextBox::kList_Idle).head, b);
    manager.reset();
    EXPECT_EQ(deletions, (std::map<std::string, int>{{"a", 1}, {"b", 1}}));
}

TEST_F(TextBoxManagerTest, ShowAndHideMoveABoxBetweenActiveAndIdle) {
    CountedBox* a = Box("a");
    EXPECT_FALSE(a->Show()); // no manager yet
    a->owner = manager.get();
    EXPECT_TRUE(a->Show());
    // Showing a box twice succeeds and leaves one entry on the list.
    EXPECT_TRUE(a->Show());
    EXPECT_EQ(manager->List(TextBox::kList_Active).count, 1);
    EXPECT_TRUE(a->Hide());
    EXPECT_EQ(manager->List(TextBox::kList_Active).count, 0);
    EXPECT_EQ(manager->List(TextBox::kList_Idle).count, 1);
    EXPECT_EQ(manager->List(TextBox::kList_Idle).tail, a);
}

TEST_F(TextBoxManagerTest, UpdatesAndDrawsActiveBoxesAndIdleOnesOnRequest) {
    CountedBox* active = Box("active");
    CountedBox* idle = Box("idle");
    active->owner = idle->owner = manager.get();
    active->Show();
    idle->Hide();
    manager->Update(false);
    // A new box has state 1 and its first update brings it to 0, so the state tells which boxes
    // were updated.
    EXPECT_EQ(active->state, 0);
    EXPECT_EQ(idle->state, 1);
    manager->Update(true);
    EXPECT_EQ(idle->state, 0);
    manager->Draw();
    EXPECT_TRUE(gui.Find(active->LabelIds()[0])->visible);
    // The idle box was updated on request but is not drawn, and labels stay invisible until a
    // draw.
    EXPECT_FALSE(gui.Find(idle->LabelIds()[0])->visible);
}

TEST_F(TextBoxManagerTest, CreatedBoxesAreShownAndTypeFromNothing) {
    TextBox* box = manager->CreateBox("hello", 40, 60, kRect);
    EXPECT_EQ(box->owner, manager.get());
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->revealed, 0);
    EXPECT_EQ(box->fontFlags, 1);
    EXPECT_EQ(manager->List(TextBox::kList_Active).head, box);
    TextBox* fromId = manager->CreateFromString("GREETING", "missing.loctext", 40, 60, kRect);
    EXPECT_EQ(fromId->Text(), "<String id not found>"); // no table: the placeholder
    // Created boxes go straight to the active list without queuing, so both are there together.
    EXPECT_EQ(manager->List(TextBox::kList_Active).count, 2);
}

} // namespace
