// The owner of a set of text boxes: an active list (updated and drawn each frame), an idle list (boxes
// that exist but are hidden) and a page queue (boxes shown one after another, each dismissed by the
// attack button once it has finished). The active and idle lists own their boxes; the queue only links
// them, so each box is deleted once. Lists are doubly linked through the boxes and appended at the tail.
// Engine thread only.
#pragma once

#include <cstdint>

#include "game/ui/TextBox.h"

class TextBoxManager {
public:
    static constexpr const char* kFontName = "arial12b3.dsfont";

    struct ListHead {
        TextBox* head = nullptr;
        TextBox* tail = nullptr;
        uint16_t count = 0;
    };

    explicit TextBoxManager(void* ownerContext = nullptr);
    // Unlinks the queue, then deletes the active and idle boxes when it owns them.
    virtual ~TextBoxManager();
    TextBoxManager(const TextBoxManager&) = delete;
    TextBoxManager& operator=(const TextBoxManager&) = delete;

    // Updates every active box, and every idle one when includeIdle is set, then advances the queue.
    virtual int Update(bool includeIdle);
    // Draws every active box in list order.
    virtual void Draw();
    // True when the page queue is empty.
    virtual bool IsIdle() const;
    // A shown box of a string id's text, owned by this manager, typing from nothing.
    virtual TextBox* CreateFromString(const char* stringId, const char* tableName, int32_t labelX,
                                      int32_t labelY, const TextBoxRect& rect);
    // The same for a raw text (copied).
    virtual TextBox* CreateBox(const char* text, int32_t labelX, int32_t labelY, const TextBoxRect& rect);
    // Shows the box when the queue is empty and showNow is set, else hides it; a box without an owner
    // is given this manager and the call made once more. Then it joins the queue unless it is queued.
    virtual void Enqueue(TextBox* box, bool showNow);
    virtual void AdvanceQueue();
    // The attack button pressed this frame on a finished queue head.
    virtual bool QueueHeadFinished() const;
    // Deletes the queue head and shows the box behind it; true only when there is one.
    virtual bool PopQueue();

    void ClearActive(bool deleteBoxes);
    void ClearIdle(bool deleteBoxes);
    // Unlinks every queued box without deleting it.
    void ClearQueue();
    // Appends box to list (TextBox::List) unless it is linked there already; false then.
    bool AddToList(TextBox* box, uint32_t list);
    // Takes box off list when this manager's list holds it.
    void Unlink(TextBox* box, uint32_t list);
    const ListHead& List(uint32_t list) const { return m_lists[list]; }

    void* ownerContext = nullptr;
    uint8_t fontFlags = 1;
    const char* fontName = kFontName;
    uint8_t fontSlot = 0;
    uint32_t languageHash = 0;
    bool ownsBoxes = true;

private:
    void ClearList(uint32_t list, bool deleteBoxes);

    ListHead m_lists[TextBox::kListCount];
};
