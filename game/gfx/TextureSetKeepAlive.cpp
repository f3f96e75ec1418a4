/*
 * Holds extra references on drawn sets in a doubly linked list threaded through the sets
 * themselves. Hold appends and tops up, ReleaseOne and ReleaseAll take back; keepAliveRefs records
 * how much of a set's refCount belongs to the list.
 */
#include "game/gfx/TextureSetKeepAlive.h"

#include "game/gfx/TextureSet.h"

namespace {

TextureSet* g_head = nullptr;
TextureSet* g_tail = nullptr;
uint32_t g_count = 0;

void Unlist(TextureSet* set) {
    if (set->keepPrev)
        set->keepPrev->keepNext = set->keepNext;
    else
        g_head = set->keepNext;
    if (set->keepNext)
        set->keepNext->keepPrev = set->keepPrev;
    else
        g_tail = set->keepPrev;
    set->keepPrev = set->keepNext = nullptr;
    set->inKeepAlive = 0;
    --g_count;
}

} // namespace

void TextureSetKeepAlive::Hold(TextureSet* set) {
    if (!set) return;
    if (!set->inKeepAlive) {
        set->keepPrev = g_tail;
        set->keepNext = nullptr;
        if (g_tail)
            g_tail->keepNext = set;
        else
            g_head = set;
        g_tail = set;
        set->inKeepAlive = 1;
        ++g_count;
    }
    // Tops up rather than adds: a set drawn again after ReleaseOne holds 1 and gains 1, and a
    // second draw in the same tick gains nothing.
    if (set->keepAliveRefs < 2) {
        set->refCount += 2 - set->keepAliveRefs;
        set->keepAliveRefs = 2;
    }
}

void TextureSetKeepAlive::ReleaseAll() {
    for (TextureSet* set = g_head; set;) {
        // Read first, because Unlist clears the link and the release may free the set.
        TextureSet* next = set->keepNext;
        Unlist(set);
        uint32_t refs = set->keepAliveRefs;
        set->keepAliveRefs = 0;
        // The last drop may free the set: nothing of it is read after.
        while (refs-- > 0) ReleaseTextureSet(set);
        set = next;
    }
}

void TextureSetKeepAlive::ReleaseOne() {
    for (TextureSet* set = g_head; set;) {
        TextureSet* next = set->keepNext;
        // The last reference is about to go, so the set must leave the list while it still exists.
        if (set->keepAliveRefs <= 1) Unlist(set);
        if (set->keepAliveRefs > 0) {
            --set->keepAliveRefs;
            ReleaseTextureSet(set);
        }
        set = next;
    }
}

uint32_t TextureSetKeepAlive::Count() {
    return g_count;
}

bool TextureSetKeepAlive::Contains(const TextureSet* set) {
    return set && set->inKeepAlive;
}
