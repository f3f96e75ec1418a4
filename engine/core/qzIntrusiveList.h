// Doubly linked intrusive list: the element carries its own link, so linking never allocates.
#pragma once

#include <cstdint>

template <typename T> struct qzListLink {
    const void* owner = nullptr; // the list this link is in, or none
    T* item = nullptr;
    qzListLink* prev = nullptr;
    qzListLink* next = nullptr;
};

template <typename T> struct qzIntrusiveList {
    qzListLink<T>* head = nullptr;
    qzListLink<T>* tail = nullptr;
    uint32_t count = 0;

    void PushBack(qzListLink<T>* link, T* item) {
        link->owner = this;
        link->item = item;
        link->prev = tail;
        link->next = nullptr;
        if (tail)
            tail->next = link;
        else
            head = link;
        tail = link;
        ++count;
    }

    // A link that is not in this list is left alone, so unlinking twice is harmless.
    bool Unlink(qzListLink<T>* link) {
        if (link->owner != this) return false;
        if (link->prev)
            link->prev->next = link->next;
        else
            head = link->next;
        if (link->next)
            link->next->prev = link->prev;
        else
            tail = link->prev;
        link->owner = nullptr;
        link->prev = link->next = nullptr;
        --count;
        return true;
    }
};
