/*
 * Moves jobs from a pending list into a single current slot and steps the one held there. The
 * current job is not in the list, so finding out whether work remains takes a look at both. A step
 * may replace or delete its own job, so the slot can change while the step runs.
 */
#include "engine/platform/ProfileJobQueue.h"

namespace {

qzIntrusiveList<ProfileJob> g_pending;
ProfileJob* g_current = nullptr;

} // namespace

ProfileJob::~ProfileJob() {
    ProfileJobQueue::Forget(this);
}

void ProfileJobQueue::Push(ProfileJob* job) {
    if (!job || job->link.owner || job == g_current) return;
    g_pending.PushBack(&job->link, job);
}

void ProfileJobQueue::RunFirst(ProfileJob* job) {
    if (!job || job == g_current) return;
    g_pending.Unlink(&job->link);
    if (g_current) {
        // At the head: appended, then moved in front of the old head.
        qzListLink<ProfileJob>* link = &g_current->link;
        qzListLink<ProfileJob>* oldHead = g_pending.head;
        g_pending.PushBack(link, g_current);
        // With A current and B, C waiting, the append gives B, C, A and this relinking A, B, C.
        // With nothing waiting, the append alone is enough.
        if (oldHead) {
            g_pending.tail = link->prev;
            g_pending.tail->next = nullptr;
            link->prev = nullptr;
            link->next = oldHead;
            oldHead->prev = link;
            g_pending.head = link;
        }
    }
    g_current = job;
}

void ProfileJobQueue::Step() {
    if (!g_current && g_pending.head) {
        g_current = g_pending.head->item;
        g_pending.Unlink(&g_current->link);
    }
    if (!g_current) return;
    // Kept aside because a RunFirst inside the step replaces the current job; the result is read
    // only if the slot still holds this one.
    ProfileJob* job = g_current;
    job->Step();
    // The step may have deleted the job (and with it the current pointer).
    if (g_current == job && job->result != ProfileJob::kResult_Running) g_current = nullptr;
}

bool ProfileJobQueue::HasPending() {
    return g_current || g_pending.count;
}

ProfileJob* ProfileJobQueue::Current() {
    return g_current;
}

uint32_t ProfileJobQueue::QueuedCount() {
    return g_pending.count;
}

void ProfileJobQueue::Clear() {
    while (g_pending.head) g_pending.Unlink(g_pending.head);
    g_current = nullptr;
}

void ProfileJobQueue::Forget(ProfileJob* job) {
    g_pending.Unlink(&job->link);
    if (g_current == job) g_current = nullptr;
}
