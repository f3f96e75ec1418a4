/*
 * Groups queued batch items by layer key so that an in-order walk gives rising keys, each with its
 * items in queue order. An item finds its node through the recent slots or a plain descent; only a
 * new key takes the recursive insert, which rebalances on the way back up. Rotations relink nodes
 * but never change their keys, so the recent slots stay valid until Clear, which has to empty them
 * before the nodes are reused.
 */
#include "game/gfx/BatchLayerTree.h"

#include <cstddef>

namespace {

// A new key's item array holds this many before it grows.
constexpr size_t kReservedItems = 64;

} // namespace

BatchLayerTree::BatchLayerTree() : m_root(&m_nil) {
    // Because the sentinel is its own child, node->right->right->level can be read at a leaf
    // without a null test.
    m_nil.left = m_nil.right = &m_nil;
}

BatchLayerTree::~BatchLayerTree() {
    // Clear moves the live nodes to the free list, so the loop below deletes used and spare nodes
    // alike, each once.
    Clear();
    for (Node* node : m_free) delete node;
}

void BatchLayerTree::AddToTree(int32_t key, BatchItem* item) {
    // Most items go under a key that already has a node: look before rebalancing down a path.
    Node* found = m_root;
    while (found != &m_nil && found->key != key) found = key < found->key ? found->left : found->right;
    if (found == &m_nil) m_root = Insert(m_root, key, &found);
    // Keys may share a slot and the later one replaces the earlier: 4096 and 266240 both give slot
    // 1. Add therefore compares the key as well.
    m_recent[RecentSlot(key)] = found;
    found->items.push_back(item);
}

BatchLayerTree::Node* BatchLayerTree::Insert(Node* node, int32_t key, Node** found) {
    if (node == &m_nil) {
        *found = NewNode(key);
        return *found;
    }
    if (key < node->key) {
        node->left = Insert(node->left, key, found);
    } else if (key > node->key) {
        node->right = Insert(node->right, key, found);
    } else {
        *found = node;
        return node;
    }
    // Skew goes first because its rotation can create the two right links that Split removes.
    // Adding 1, 2, 3 in turn makes a right chain on level 1; Split at 1 lifts 2 to level 2 above 1
    // and 3.
    return Split(Skew(node));
}

// A left child on the same level turns into the parent.
BatchLayerTree::Node* BatchLayerTree::Skew(Node* node) {
    // The sentinel has to be excluded: its left child is itself, so the levels would compare
    // equal.
    if (node == &m_nil || node->left->level != node->level) return node;
    Node* left = node->left;
    node->left = left->right;
    left->right = node;
    return left;
}

// Two right links on one level: the middle node moves up a level.
BatchLayerTree::Node* BatchLayerTree::Split(Node* node) {
    if (node == &m_nil || node->right->right->level != node->level) return node;
    Node* right = node->right;
    node->right = right->left;
    right->left = node;
    ++right->level;
    return right;
}

BatchLayerTree::Node* BatchLayerTree::NewNode(int32_t key) {
    Node* node;
    if (!m_free.empty()) {
        node = m_free.back();
        m_free.pop_back();
    } else {
        node = new Node;
        node->items.reserve(kReservedItems);
    }
    node->key = key;
    node->left = node->right = &m_nil;
    node->level = 1;
    ++m_count;
    return node;
}

void BatchLayerTree::Recycle(Node* node) {
    if (node == &m_nil) return;
    Recycle(node->left);
    Recycle(node->right);
    node->items.clear();
    node->left = node->right = nullptr;
    m_free.push_back(node);
}

void BatchLayerTree::Clear() {
    for (Node*& node : m_recent) node = nullptr;
    Recycle(m_root);
    m_root = &m_nil;
    m_count = 0;
}

const BatchLayerTree::Node* BatchLayerTree::Find(int32_t key) const {
    const Node* node = m_root;
    while (node != &m_nil) {
        if (key == node->key) return node;
        node = key < node->key ? node->left : node->right;
    }
    return nullptr;
}

bool BatchLayerTree::IsBalanced() const {
    return Check(m_root);
}

bool BatchLayerTree::Check(const Node* node) const {
    if (node == &m_nil) return true;
    if (node->left == &m_nil && node->right == &m_nil && node->level != 1) return false;
    // With the sentinel at level 0, this also means that a node without a left child must be at
    // level 1.
    if (node->left->level + 1 != node->level) return false;
    if (node->right->level != node->level && node->right->level + 1 != node->level) return false;
    if (node->right->right->level == node->level) return false;
    if (node->left != &m_nil && node->left->key >= node->key) return false;
    if (node->right != &m_nil && node->right->key <= node->key) return false;
    return Check(node->left) && Check(node->right);
}
