// The sprite batch's ordered set of layer keys: a balanced search tree (AA tree) keyed by a signed
// 32-bit layer key, each node holding the items queued under its key in the order they were added.
// Cleared nodes are kept for reuse, so a frame that queues the keys of the last one allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

struct BatchItem;

class BatchLayerTree {
public:
    struct Node {
        int32_t key = 0;
        std::vector<BatchItem*> items; // in the order added
        Node* left = nullptr;
        Node* right = nullptr;
        uint32_t level = 0; // 0 only for the sentinel
    };

    BatchLayerTree();
    ~BatchLayerTree();
    BatchLayerTree(const BatchLayerTree&) = delete;
    BatchLayerTree& operator=(const BatchLayerTree&) = delete;

    // Appends the item to the node of key, making the node when the key is new. Inline for the usual
    // case, a key used just before.
    void Add(int32_t key, BatchItem* item) {
        Node* recent = m_recent[RecentSlot(key)];
        if (recent && recent->key == key) {
            recent->items.push_back(item);
            return;
        }
        AddToTree(key, item);
    }
    // Empties the tree; its nodes go back to the free list.
    void Clear();

    uint32_t NodeCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // The node of key, or none.
    const Node* Find(int32_t key) const;
    // Calls visit(node) for every node from the smallest key to the largest.
    template <class Visit> void ForEachInOrder(Visit&& visit) const { Walk(m_root, visit); }
    // Levels obey the AA rules (for tests): left children one level lower, right children at most
    // the same, no two right links at one level, leaves at level 1.
    bool IsBalanced() const;

private:
    template <class Visit> void Walk(const Node* node, Visit& visit) const {
        if (node == &m_nil) return;
        Walk(node->left, visit);
        visit(*node);
        Walk(node->right, visit);
    }
    // Add for a key not found among the recent nodes.
    void AddToTree(int32_t key, BatchItem* item);
    Node* Insert(Node* node, int32_t key, Node** found);
    Node* Skew(Node* node);
    Node* Split(Node* node);
    Node* NewNode(int32_t key);
    void Recycle(Node* node);
    bool Check(const Node* node) const;

    static constexpr uint32_t kRecentSlots = 64;
    // The slot of a key among the recently used nodes (keys are mostly multiples of 4096).
    static uint32_t RecentSlot(int32_t key) {
        const uint32_t k = static_cast<uint32_t>(key);
        return ((k >> 12) ^ k) & (kRecentSlots - 1);
    }

    Node m_nil; // the sentinel: level 0, children itself
    Node* m_root;
    uint32_t m_count = 0;
    std::vector<Node*> m_free; // cleared nodes, their item arrays kept
    // Nodes found or made lately, by RecentSlot: most items go under a key used just before.
    Node* m_recent[kRecentSlots] = {};
};
