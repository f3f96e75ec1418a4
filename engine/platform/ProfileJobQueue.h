// Profile jobs: small state machines (save, load, slot scan, achievement unlock) that the engine thread
// advances by one step per frame, so that slow platform calls never block a frame for long. Jobs wait
// in the pending list; one at a time is current. The queue never deletes a job: whoever created it
// reads its result and deletes it. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzIntrusiveList.h"

class qzProfile;

class ProfileJob {
public:
    enum Result : int32_t {
        kResult_Running = 0,
        kResult_Succeeded = 1,
        kResult_Failed = 2,
    };
    enum Kind : int32_t {
        kKind_SlotScan = 0,
        kKind_SaveWrite = 1,
        kKind_SaveLoad = 2,
        kKind_AchievementUnlock = 5,
    };

    ProfileJob(int32_t kind, qzProfile* profile) : kind(kind), profile(profile) {}
    // Leaves the pending list (a job deleted while it is current stops being current).
    virtual ~ProfileJob();
    ProfileJob(const ProfileJob&) = delete;
    ProfileJob& operator=(const ProfileJob&) = delete;

    // Slot 0: one step; a non-zero result ends the job.
    virtual void Step() = 0;

    int32_t result = kResult_Running;
    int32_t kind;
    qzListLink<ProfileJob> link;
    qzProfile* profile;
};

class ProfileJobQueue {
public:
    // Appends the job at the tail of the pending list; null or a job already queued is ignored.
    static void Push(ProfileJob* job);
    // Puts the current job, if any, back at the head of the pending list and makes this job current,
    // so that it runs from the next step on; the interrupted job resumes after it.
    static void RunFirst(ProfileJob* job);
    // One frame: with no current job the head of the pending list becomes current; the current job's
    // Step runs once, and a job whose result is then non-zero stops being current.
    static void Step();
    // True while a job is current or queued.
    static bool HasPending();
    static ProfileJob* Current();
    static uint32_t QueuedCount();
    // Forgets every job (the jobs themselves belong to their creators).
    static void Clear();

private:
    friend class ProfileJob;
    static void Forget(ProfileJob* job);
};
