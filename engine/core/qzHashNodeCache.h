// The shape shared by the resource caches: an array of buckets, each a doubly linked list of
// reference-counted nodes. New nodes go to the tail of their bucket; lookups walk from the head and
// compare the identity, not the key. The nodes own their links (fields key, prev, next); the cache
// only threads them.
#pragma once

#include <cstdint>

template <typename Node, uint32_t BucketCount> class HashNodeCache {
    static_assert((BucketCount & (BucketCount - 1)) == 0, "bucket count must be a power of two");

public:
    struct Bucket {
        Node* head = nullptr;
        Node* tail = nullptr;
        uint16_t count = 0;
    };

    static constexpr uint32_t kBucketCount = BucketCount;

    Bucket& BucketOf(uint32_t key) { return m_buckets[key & (BucketCount - 1)]; }
    const Bucket& BucketAt(uint32_t index) const { return m_buckets[index & (BucketCount - 1)]; }

    // The first node of key's bucket that matches (match(node) true), or none.
    template <typename Match> Node* Find(uint32_t key, Match match) const {
        for (Node* node = m_buckets[key & (BucketCount - 1)].head; node; node = node->next)
            if (match(node)) return node;
        return nullptr;
    }

    // Links node (its key set) at its bucket's tail.
    void Append(Node* node) {
        Bucket& bucket = BucketOf(node->key);
        node->next = nullptr;
        node->prev = bucket.tail;
        if (bucket.tail)
            bucket.tail->next = node;
        else
            bucket.head = node;
        bucket.tail = node;
        ++bucket.count;
        ++m_count;
    }

    void Unlink(Node* node) {
        Bucket& bucket = BucketOf(node->key);
        if (node->prev)
            node->prev->next = node->next;
        else
            bucket.head = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            bucket.tail = node->prev;
        node->prev = node->next = nullptr;
        --bucket.count;
        --m_count;
    }

    // Calls f(node) for every node; f may unlink the node it is given.
    template <typename F> void ForEach(F f) {
        for (Bucket& bucket : m_buckets) {
            for (Node* node = bucket.head; node;) {
                Node* next = node->next;
                f(node);
                node = next;
            }
        }
    }

    uint32_t Count() const { return m_count; }

private:
    Bucket m_buckets[BucketCount] = {};
    uint32_t m_count = 0;
};
