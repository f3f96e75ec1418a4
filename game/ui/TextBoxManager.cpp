/*
 * Keeps text boxes on three lists whose links are stored in the boxes themselves, so linking and
 * unlinking need no allocation. CreateFromString and CreateBox make a box, give it this manager as
 * owner and show it; Enqueue puts a box in line, and AdvanceQueue moves the line on after the
 * frame's updates. AddToList and Unlink make every change to the links, and trust a link's manager
 * field to tell whose list holds the box. A queue link says nothing about ownership, so PopQueue
 * looks at the owner before it deletes.
 */
#include "game/ui/TextBoxManager.h"

#include "game/ui/LocTable.h"
#include "game/world/GameTick.h"

TextBoxManager::TextBoxManager(void* ownerContext)
    : ownerContext(ownerContext), languageHash(LocTable::CurrentLanguage()) {}

TextBoxManager::~TextBoxManager() {
    // With ownsBoxes false all three calls only unlink, and the boxes live on without a list link
    // to this manager.
    ClearQueue();
    ClearActive(ownsBoxes);
    ClearIdle(ownsBoxes);
}

int TextBoxManager::Update(bool includeIdle) {
    // The next box is taken first: an update may move the box to the other list.
    for (TextBox *box = m_lists[TextBox::kList_Active].head, *next = nullptr; box; box = next) {
        next = box->links[TextBox::kList_Active].next;
        box->Update();
    }
    if (includeIdle) {
        for (TextBox *box = m_lists[TextBox::kList_Idle].head, *next = nullptr; box; box = next) {
            next = box->links[TextBox::kList_Idle].next;
            box->Update();
        }
    }
    // Comes after the updates, so the queue head is judged by the finished flag they left this
    // frame.
    AdvanceQueue();
    return 1;
}

void TextBoxManager::Draw() {
    // Unlike in Update, the next link is read after the call: a Draw that unlinked its own box
    // would clear that link and end the walk early.
    for (TextBox* box = m_lists[TextBox::kList_Active].head; box;
         box = box->links[TextBox::kList_Active].next)
        box->Draw();
}

// Looks at the queue alone; boxes on the active list do not count as work.
bool TextBoxManager::IsIdle() const {
    return m_lists[TextBox::kList_Queue].count == 0;
}

TextBox* TextBoxManager::CreateFromString(const char* stringId, const char* tableName, int32_t labelX,
                                          int32_t labelY, const TextBoxRect& rect) {
    auto* box = new TextBox(stringId, tableName, languageHash, fontName, fontSlot, rect);
    box->labelX = labelX;
    box->labelY = labelY;
    // The constructor used here takes no label position, so the lines are laid out again once it
    // is set. CreateBox passes the position in and needs no second pass.
    box->ShowLines(0, box->VisibleLineCount()); // the labels at their place
    box->fontFlags = fontFlags;
    box->revealed = 0;
    box->owner = this;
    box->Show();
    return box;
}

TextBox* TextBoxManager::CreateBox(const char* text, int32_t labelX, int32_t labelY,
                                   const TextBoxRect& rect) {
    auto* box = new TextBox(text, fontName, labelX, labelY, 0, fontSlot, rect);
    box->fontFlags = fontFlags;
    box->revealed = 0;
    box->owner = this;
    box->Show();
    return box;
}

void TextBoxManager::Enqueue(TextBox* box, bool showNow) {
    if (!box) return;
    // Decided before the box is linked, while a count of 0 still means it will be the head.
    const bool show = m_lists[TextBox::kList_Queue].count == 0 && showNow;
    if (!(show ? box->Show() : box->Hide()) && !box->owner) {
        box->owner = this;
        show ? box->Show() : box->Hide();
    }
    AddToList(box, TextBox::kList_Queue);
}

void TextBoxManager::AdvanceQueue() {
    if (QueueHeadFinished()) PopQueue();
}

bool TextBoxManager::QueueHeadFinished() const {
    const TextBox* head = m_lists[TextBox::kList_Queue].head;
    return (GameTick::Get().newlyPressed & kButton_Attack) && head && head->finished;
}

bool TextBoxManager::PopQueue() {
    TextBox* head = m_lists[TextBox::kList_Queue].head;
    if (!head) return false;
    // Its destructor unlinks it from every list. A queued box another manager owns is that one's to delete.
    if (head->owner == this || !head->owner) {
        delete head;
    } else {
        Unlink(head, TextBox::kList_Queue);
    }
    // Read afresh: with A and B queued, either branch above has taken A off and made B the head.
    TextBox* next = m_lists[TextBox::kList_Queue].head;
    if (!next) return false;
    // Taken over from another manager: off its lists first, so the box is on one active or idle list.
    if (next->owner && next->owner != this) {
        next->owner->Unlink(next, TextBox::kList_Active);
        next->owner->Unlink(next, TextBox::kList_Idle);
    }
    next->owner = this;
    next->Show();
    next->Update();
    next->ShowLines(0, next->LinesPerPage());
    return true;
}

void TextBoxManager::ClearActive(bool deleteBoxes) {
    ClearList(TextBox::kList_Active, deleteBoxes);
}

void TextBoxManager::ClearIdle(bool deleteBoxes) {
    ClearList(TextBox::kList_Idle, deleteBoxes);
}

void TextBoxManager::ClearQueue() {
    ClearList(TextBox::kList_Queue, false);
}

void TextBoxManager::ClearList(uint32_t list, bool deleteBoxes) {
    // Unlinking moves the head on, so the loop ends whether or not boxes are deleted.
    while (TextBox* box = m_lists[list].head) {
        Unlink(box, list);
        if (deleteBoxes) delete box;
    }
    m_lists[list].count = 0;
}

bool TextBoxManager::AddToList(TextBox* box, uint32_t list) {
    if (!box || list >= TextBox::kListCount) return false;
    TextBox::Link& link = box->links[list];
    if (link.manager == this) return false;
    // A box has one link per kind of list, so it must leave the other manager's list before that
    // link is overwritten.
    if (link.manager) link.manager->Unlink(box, list);
    ListHead& head = m_lists[list];
    link.manager = this;
    link.prev = head.tail;
    link.next = nullptr;
    if (head.tail)
        head.tail->links[list].next = box;
    else
        head.head = box;
    head.tail = box;
    ++head.count;
    return true;
}

void TextBoxManager::Unlink(TextBox* box, uint32_t list) {
    if (!box || list >= TextBox::kListCount) return;
    TextBox::Link& link = box->links[list];
    // Without this test a box held by another manager, or by none, would alter this list's ends
    // and count.
    if (link.manager != this) return;
    ListHead& head = m_lists[list];
    // Taking B out of A, B, C sets A's next to C and C's prev to A, and the count goes from 3 to
    // 2. At either end the list's own head or tail moves instead.
    if (link.prev)
        link.prev->links[list].next = link.next;
    else
        head.head = link.next;
    if (link.next)
        link.next->links[list].prev = link.prev;
    else
        head.tail = link.prev;
    --head.count;
    link = {};
}
