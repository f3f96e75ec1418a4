/*
 * Registers handlers for numbered events without allocating: each node is linked either into the
 * free list or into one event's list. Adding moves a node from the free list to the event,
 * removing moves it back, so the free count and the five listener counts add up to 127 once the
 * pool is built. Functions that need the free list build it on first use, whatever the order of
 * static initialisation.
 */
#include "engine/core/qzSystemEvents.h"

#include "engine/core/qzIntrusiveList.h"
#include "engine/core/qzLog.h"

namespace {

struct ListenerNode {
    qzSystemEventHandler handler;
    qzListLink<ListenerNode> link;
};

// Plain tables, zero before any constructor runs, so a listener added from another static
// initialiser still finds them.
ListenerNode g_nodes[kListenerNodeCount];
qzIntrusiveList<ListenerNode> g_lists[kSystemEventCount];
qzIntrusiveList<ListenerNode> g_freeNodes;
bool g_poolBuilt = false;

void EnsurePool() {
    if (!g_poolBuilt) InitListenerNodePool();
}

// Event numbers start at 1 and the tables at 0: event 1 uses g_lists[0] and event 5 uses
// g_lists[4], while 0 and 6 give null.
qzIntrusiveList<ListenerNode>* ListOf(uint32_t event) {
    if (event < 1 || event > kSystemEventCount) return nullptr;
    return &g_lists[event - 1];
}

ListenerNode* FindListener(qzIntrusiveList<ListenerNode>& list, qzSystemEventHandler handler) {
    for (qzListLink<ListenerNode>* link = list.head; link; link = link->next)
        if (link->item->handler == handler) return link->item;
    return nullptr;
}

[[maybe_unused]] const bool g_staticInit = InitListenerNodePool();

} // namespace

bool InitListenerNodePool() {
    // Relinking a node that is still in an event's list would corrupt that list, so one listener
    // anywhere refuses the rebuild.
    for (const qzIntrusiveList<ListenerNode>& list : g_lists) {
        if (list.count) {
            qzPrintf("InitListenerNodePool(ERROR) : listeners are still registered\n");
            return false;
        }
    }
    g_freeNodes = {};
    for (ListenerNode& node : g_nodes) {
        node.handler = nullptr;
        node.link = {};
        g_freeNodes.PushBack(&node.link, &node);
    }
    g_poolBuilt = true;
    return true;
}

bool AddSystemEventListener(uint32_t event, qzSystemEventHandler handler) {
    EnsurePool();
    qzIntrusiveList<ListenerNode>* list = ListOf(event);
    if (!list || !handler) {
        qzPrintf("AddSystemEventListener(ERROR) : bad event %u or handler\n", event);
        return false;
    }
    if (!g_freeNodes.head) {
        qzPrintf("AddSystemEventListener(ERROR) : all %u listener nodes in use\n", kListenerNodeCount);
        return false;
    }
    ListenerNode* node = g_freeNodes.head->item;
    // A node has a single link, so it must leave the free list before it can join the event's
    // list.
    g_freeNodes.Unlink(&node->link);
    node->handler = handler;
    list->PushBack(&node->link, node);
    return true;
}

// Adding does not look for duplicates: a handler added twice is held by two nodes and needs two
// removals.
bool RemoveSystemEventListener(uint32_t event, qzSystemEventHandler handler) {
    EnsurePool();
    qzIntrusiveList<ListenerNode>* list = ListOf(event);
    if (!list) return false;
    ListenerNode* node = FindListener(*list, handler);
    if (!node) return false;
    list->Unlink(&node->link);
    node->handler = nullptr;
    g_freeNodes.PushBack(&node->link, node);
    return true;
}

uint32_t SystemEventListenerCount(uint32_t event) {
    qzIntrusiveList<ListenerNode>* list = ListOf(event);
    return list ? list->count : 0;
}

bool HasSystemEventListener(uint32_t event, qzSystemEventHandler handler) {
    qzIntrusiveList<ListenerNode>* list = ListOf(event);
    return list && FindListener(*list, handler);
}

uint32_t FreeListenerNodeCount() {
    // Without this, a call before the pool is built would report 0 free nodes instead of 127.
    EnsurePool();
    return g_freeNodes.count;
}
