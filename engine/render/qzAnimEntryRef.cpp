/*
 * Looks up property groups by key in a frame-data block and reads the value that holds at the
 * block's current time. A reference joins its block's live list through Link, Assign or
 * FindEntries; MarkLive then only flags it, and the next FindProperty, GetValueType or
 * GetValueAtTime repeats the group search. Callers run FindProperty first, because it fills the
 * lookup cache whose key the two value readers rely on.
 */
#include "engine/render/qzAnimEntryRef.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qzHash.h"
#include "engine/render/ModelFile.h"

namespace {

const uint8_t* FindChild(const uint8_t* record, uint32_t kind, size_t keyAt, uint32_t key) {
    if (!record) return nullptr;
    const uint32_t count = ModelFile::ChildCount(record);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* child = ModelFile::Child(record, i);
        if (child && ModelFile::KindOf(child) == kind && ModelFile::U32(child, keyAt) == key) return child;
    }
    return nullptr;
}

} // namespace

const uint8_t* qzAnimFrameData::FindEntry(const qzAnimFrameData& block, uint32_t key) {
    for (uint32_t slot = kSlotCount; slot-- > 0;)
        if (const uint8_t* group =
                FindChild(block.slots[slot], ModelFile::kPropertyGroup, ModelFile::kGroupKey, key))
            return group;
    return nullptr;
}

uint32_t qzAnimFrameData::FindEntries(qzAnimFrameData& block, uint32_t key, qzAnimEntryRef* references,
                                      const char*) {
    uint32_t found = 0;
    // Same search order as FindEntry, so references[0] gets the group FindEntry would return. The
    // array needs room for kMaxEntries references, as the search stops only there or after slot 0.
    for (uint32_t slot = kSlotCount; slot-- > 0 && found < kMaxEntries;) {
        const uint8_t* record = block.slots[slot];
        if (!record) continue;
        const uint32_t count = ModelFile::ChildCount(record);
        for (uint32_t i = 0; i < count && found < kMaxEntries; ++i) {
            const uint8_t* child = ModelFile::Child(record, i);
            if (!child || ModelFile::KindOf(child) != ModelFile::kPropertyGroup ||
                ModelFile::U32(child, ModelFile::kGroupKey) != key)
                continue;
            qzAnimEntryRef& reference = references[found++];
            // The reference may still sit in a list from earlier use; overwriting next without
            // leaving it would cut that list short.
            reference.Unlink();
            reference.owner = &block;
            reference.group = child;
            reference.key = key;
            reference.flags = 0;
            reference.next = block.live;
            block.live = &reference;
        }
    }
    return found;
}

uint32_t qzAnimFrameData::GetProperties(const qzAnimEntryRef& reference, qzAnimPropertyTriple* out) {
    if (!reference.group) return 0;
    uint32_t found = 0;
    const uint32_t count = ModelFile::ChildCount(reference.group);
    for (uint32_t i = 0; i < count && found < kMaxProperties; ++i) {
        const uint8_t* child = ModelFile::Child(reference.group, i);
        if (!child || ModelFile::KindOf(child) != ModelFile::kProperty) continue;
        out[found++] = {reference.group, child, ModelFile::U32(child, ModelFile::kProp_Key)};
    }
    return found;
}

void qzAnimFrameData::MarkLive() {
    for (qzAnimEntryRef* r = live; r; r = r->next) r->flags |= qzAnimEntryRef::kFlag_Refind;
}

void NodeList::ClearNodes(qzAnimFrameData& block) {
    for (qzAnimEntryRef* r = block.live; r;) {
        // next is read before the reference is emptied. Clearing owner keeps a later Unlink or
        // destructor from reaching into the block.
        qzAnimEntryRef* next = r->next;
        r->owner = nullptr;
        r->group = nullptr;
        r->key = 0;
        r->flags = 0;
        r->next = nullptr;
        r = next;
    }
    block.live = nullptr;
}

// A null block leaves the reference in no list and without a group, but with the new key.
void qzAnimEntryRef::Link(qzAnimFrameData* block, uint32_t newKey) {
    Unlink();
    owner = block;
    key = newKey;
    flags = 0;
    group = block ? qzAnimFrameData::FindEntry(*block, newKey) : nullptr;
    if (block) {
        next = block->live;
        block->live = this;
    }
}

void qzAnimEntryRef::Assign(const qzAnimEntryRef& other) {
    if (&other == this) return;
    Unlink();
    owner = other.owner;
    group = other.group;
    key = other.key;
    // Copying the flags carries a pending new lookup over to this reference.
    flags = other.flags;
    if (owner) {
        next = owner->live;
        owner->live = this;
    }
}

void qzAnimEntryRef::Unlink() {
    if (owner) {
        // Walks the links rather than the references, so removing the first one updates
        // owner->live with no special case.
        for (qzAnimEntryRef** link = &owner->live; *link; link = &(*link)->next)
            if (*link == this) {
                *link = next;
                break;
            }
    }
    next = nullptr;
}

// The flag is cleared before the search, so a key that is not found is not searched again until
// the next MarkLive.
void qzAnimEntryRef::Refresh() {
    if (!(flags & kFlag_Refind)) return;
    flags &= uint8_t(~kFlag_Refind);
    group = owner ? qzAnimFrameData::FindEntry(*owner, key) : nullptr;
}

const uint8_t* qzAnimEntryRef::FindByHash(uint32_t propertyKey) const {
    return FindChild(group, ModelFile::kProperty, ModelFile::kProp_Key, propertyKey);
}

const uint8_t* qzAnimEntryRef::FindProperty(qzAnimLookupCache& cache, const char* name) {
    Refresh();
    cache.key = name ? HashString(name, strlen(name)) : 0;
    cache.group = group;
    cache.property = FindByHash(cache.key);
    return cache.property;
}

uint8_t qzAnimEntryRef::GetValueType(qzAnimLookupCache& cache) {
    Refresh();
    // The cached property belongs to one group; while the group stays the same, no search is
    // needed. When it changes, the key kept by FindProperty finds the property again, or null if
    // the new group lacks it.
    if (group != cache.group) {
        cache.group = group;
        cache.property = FindByHash(cache.key);
    }
    return cache.property ? cache.property[ModelFile::kProp_Type] : ModelFile::kValue_None;
}

const uint8_t* qzAnimEntryRef::GetValueAtTime(qzAnimLookupCache& cache, uint32_t elementSize) {
    if (GetValueType(cache) == ModelFile::kValue_None || !owner) return nullptr;
    const uint8_t* values = ModelFile::Pointer(cache.property, ModelFile::kProp_Values);
    if (!values) return nullptr;
    size_t index = 0;
    if (const uint8_t* times = ModelFile::Pointer(cache.property, ModelFile::kProp_Times)) {
        // The times block holds its size in bytes at offset 4 and its floats from offset 8, so a
        // size of 12 means 3 keys.
        uint32_t count = ModelFile::U32(times, 4) / 4;
        // The check saw the count before relocation, which may have rewritten bytes of a block that
        // shares its place with a record's entries: the file's end bounds it again.
        if (owner->fileEnd) {
            if (times > owner->fileEnd || size_t(owner->fileEnd - times) < 8) return nullptr;
            // With 20 bytes left before the file's end, at most (20 - 8) / 4 = 3 keys are read,
            // whatever the block's count says.
            count = uint32_t(std::min<size_t>(count, size_t(owner->fileEnd - times - 8) / 4));
        }
        const float t = owner->currentTime;
        // The last key whose time is not after t; before the second key, the first.
        for (uint32_t k = 1; k < count; ++k) {
            if (ModelFile::F32(times, 8 + 4 * size_t(k)) > t) break;
            index = k;
        }
    }
    // Elements follow an 8-byte header: index 1 with 4-byte elements lies at values + 12. Without
    // a times block the index stays 0.
    const uint8_t* element = values + 8 + index * size_t(elementSize);
    if (owner->fileEnd &&
        (element < values || element > owner->fileEnd || size_t(owner->fileEnd - element) < elementSize))
        return nullptr;
    return element;
}
