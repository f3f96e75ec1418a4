/*
 * Builds the ship's animation sequences in code, as timed keys that each point to a full pose of
 * all its parts. Build names a motion and a list of durations for each sequence; Store::Make walks
 * the list, and for each duration Move gives every part an offset that is added to its resting
 * place. The sequences hold bare pointers into the Store, so the Store has to live as long as they
 * do. Everything is built once, on the first call of BossShipDefaultSequences, and shared after
 * that.
 */
#include "game/bosses/ship/BossShipSequences.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kParts = BossShipSequences::kParts;

// How a sequence moves the parts away from the resting pose.
enum class Motion {
    kIdle,
    kStep,
    kRun,
    kSlow,
    kGlide,
    kJump,
    kFall,
    kStomp,
    kGrab,
    kHold,
    kThrow,
    kRoar,
    kLeap,
    kDrop,
    kSplash,
    kHurt,
    kSink,
    kAnchor,
    kTurn,
    kRest,
};

// Places are in pixels from the ship's feet, with negative y upwards. The position of a row in
// kRest is the part number that the tests below and Move rely on, so rows can't be reordered
// alone.
struct RestPose {
    int16_t x, y;
    int8_t depthStep;
    int8_t frame; // -1: the ship sets the frame itself
};

// Hull and deck in the middle, the legs under them, the cannon's mount in the hull's bow (left) with its
// barrel rising past the deck, the barrel in the grab arm, the anchor and its chain hanging from the bow.
constexpr RestPose kRest[kParts] = {
    {0, -120, 10, 0},    {0, -150, 12, 1},  {-20, -190, 14, -1}, {0, -108, 16, 3},    {30, -140, 11, 4},
    {-40, -160, 13, -1}, {-30, -36, 2, 6},  {30, -36, 1, 7},     {-30, -80, 4, 8},    {-30, -60, 3, 9},
    {30, -80, 4, 10},    {30, -60, 3, 16},  {-25, -118, 18, 17}, {10, -204, 15, -1},  {40, -192, 15, 19},
    {0, -176, 20, 20},   {-50, -60, 6, -1}, {-50, -114, 5, 80},  {-72, -100, 22, 21}, {-50, -108, 5, 80},
    {-50, -102, 5, 80},  {-50, -96, 5, 80}, {-50, -90, 5, 80},   {-50, -84, 5, 80},   {-50, -78, 5, 80},
    {-50, -72, 5, 80},   {-50, -66, 5, 80}, {-50, -62, 5, 80},
};

bool IsLeftLeg(uint32_t part) {
    return part == 6 || part == 8 || part == 9;
}
bool IsRightLeg(uint32_t part) {
    return part == 7 || part == 10 || part == 11;
}
bool IsChain(uint32_t part) {
    return part == 17 || (part >= 19 && part <= 27);
}
// What is left is parts 0 to 5 and 12 to 15. Part 16 is the anchor and part 18 the barrel, and
// both are moved by their own rules.
bool IsBody(uint32_t part) {
    return !IsLeftLeg(part) && !IsRightLeg(part) && part != 18 && part != 16 && !IsChain(part);
}
// The chain link's place from the bow (0) to the anchor (9).
int32_t ChainLink(uint32_t part) {
    return part == 17 ? 0 : int32_t(part) - 18;
}

// How far below its place at the bow the barrel is held: its middle 26 px above the ship's feet.
constexpr int32_t kHeldBarrelDrop = 74;

struct Offset {
    int32_t x = 0, y = 0;
    int32_t angle = 0;
};

// A stride: the legs swing opposite ways over four keys, the body bobs on every second.
Offset Stride(uint32_t part, int k, int reach, int lift) {
    Offset o;
    // With reach 8 and lift 6, key 1 puts the left leg at +8 and 6 px up and the right at -8 on
    // the ground; key 3 swaps them. Looping strides need a multiple of four keys to restart
    // without a jump.
    const int swing = (k % 4) < 2 ? reach : -reach;
    if (IsLeftLeg(part)) o.x = swing, o.y = (k % 4 == 1) ? -lift : 0;
    if (IsRightLeg(part)) o.x = -swing, o.y = (k % 4 == 3) ? -lift : 0;
    if (IsBody(part) || part == 18) o.y = (k % 2) ? -2 : 0;
    return o;
}

// Gives the offset of one part in pose k of n, where markers count in neither. A part that a
// motion doesn't mention keeps a zero offset and stays at rest.
Offset Move(Motion m, int k, int n, uint32_t part) {
    Offset o;
    const bool leg = IsLeftLeg(part) || IsRightLeg(part);
    switch (m) {
    case Motion::kIdle:
        // The body goes through -1, 0 and 1, so the idle list's twelve keys hold four whole bobs
        // and the loop joins up.
        if (IsBody(part)) o.y = (k % 3) - 1;
        break;
    case Motion::kStep:
        return Stride(part, k, 8, 6);
    case Motion::kRun:
        return Stride(part, k, 12, 10);
    case Motion::kSlow:
        return Stride(part, k, 6, 4);
    case Motion::kTurn:
        o = Stride(part, k, 5, 8);
        // Only the angle is added here, so the bob from Stride is kept.
        if (IsBody(part)) o.angle = (k % 2) ? 0x200 : -0x200;
        break;
    case Motion::kGlide:
        if (leg) o.y = -12;
        if (IsBody(part) || part == 18) o.y = (k % 2) ? -3 : 0;
        break;
    case Motion::kJump:
    case Motion::kLeap:
        if (k == 0) {
            if (!leg) o.y = 12; // crouch
        } else {
            o.y = leg ? 6 : -6;
            // On the last key the legs are drawn up instead of trailing, which is why the motion
            // has to know n.
            if (k == n - 1 && leg) o.y = -12;
        }
        break;
    case Motion::kFall:
        if (leg) o.y = 8;
        break;
    case Motion::kStomp:
        // The right leg is up on keys 1 to 3 and comes down on key 4, the same key on which the
        // body dips by 4.
        if (part == 7 || part == 10 || part == 11) o.y = (k >= 1 && k <= 3) ? -20 : 0;
        if (IsBody(part)) o.y = (k == 4) ? 4 : 0;
        break;
    case Motion::kGrab: {
        // The arm reaches down for the barrel and brings it up to the bow.
        if (part == 18) {
            // t runs from 0 to 16 over the keys. With 14 keys, key 0 puts the barrel at (-18, 92)
            // from its place, key 6 gives t = 7 and (-11, 52), and key 13 brings it home. A single
            // key would divide by zero, so it goes straight to the end.
            const int t = n > 1 ? k * 16 / (n - 1) : 16;
            o.x = -18 + 18 * t / 16;
            o.y = 92 - 92 * t / 16;
        }
        if (part == 12) o.angle = k < n / 2 ? 0x800 : 0;
        break;
    }
    case Motion::kHold:
        // The bob is assigned before the drop is added to it; the other way round would lose the
        // drop.
        if (part == 18 || IsBody(part)) o.y = (k % 4 == 2) ? -2 : 0;
        // The barrel is held out low before the bow, where a lash from the floor reaches it.
        if (part == 18) o.y += kHeldBarrelDrop;
        break;
    case Motion::kThrow:
        if (part == 18) {
            o.x = k < 3 ? 20 : -30;
            o.y = k < 3 ? -10 : -24;
        }
        if (part == 12) o.angle = k < 3 ? -0x400 : 0x600;
        break;
    case Motion::kRoar:
        if (IsBody(part)) o.angle = (k % 2) ? 0x300 : -0x300;
        break;
    case Motion::kDrop:
    case Motion::kSplash:
        if (leg) o.y = -10;
        if (IsBody(part)) o.angle = (k % 2) ? 0x200 : 0;
        break;
    case Motion::kHurt:
        if (IsBody(part)) o.angle = (k % 2) ? 0x400 : -0x400;
        // The barrel falls 8 px further on each key, so it drops out of the arm while the body
        // shakes.
        if (part == 18) o.y = k * 8;
        break;
    case Motion::kSink:
        // All parts go down together by 6 px a key, while only those above the legs tilt. The last
        // of the 17 keys is 96 px down.
        o.y = k * 6;
        if (!leg) o.angle = k * 0x180;
        break;
    case Motion::kAnchor: {
        // The anchor drops from key 8 on and the chain pays out behind it.
        const int drop = k < 8 ? 0 : (k < 18 ? (k - 7) * 8 : (24 - k) * 12);
        const int reach = drop < 0 ? 0 : drop;
        if (part == 16) o.y = reach;
        // Each link takes its share, so the chain stretches evenly: at a reach of 80, part 22 is
        // link 4 and moves 35 px, while link 0 stays at the bow.
        if (IsChain(part)) o.y = reach * ChainLink(part) / 9;
        if (part == 12) o.angle = k < 8 ? -0x200 : 0;
        break;
    }
    case Motion::kRest:
        break;
    }
    return o;
}

// Owns the keys and poses that the sequences point to. Growing the vectors moves only the owning
// pointers, not the arrays, so addresses already given out stay good.
class Store {
public:
    // The keys of durations (kMarker for a marker), closed by an end or a restart.
    const AssemblyKey* Make(Motion motion, std::initializer_list<int16_t> codes, bool loops) {
        int n = 0;
        // Counts the poses, so durations must be above zero and kMarker must not be, or n would
        // disagree with the k reached below.
        for (int16_t c : codes) n += c > 0;
        // One key more than the codes, for the closing end or restart.
        auto keys = std::make_unique<AssemblyKey[]>(codes.size() + 1);
        size_t i = 0;
        int k = 0;
        const PartPose* last = nullptr;
        for (int16_t c : codes) {
            if (c == AssemblyKey::kMarker) {
                keys[i++] = AssemblyKey{c, 0, nullptr};
                continue;
            }
            // k advances only here, so a marker between two durations doesn't shift the poses
            // after it.
            last = Poses(motion, k++, n);
            keys[i++] = AssemblyKey{c, 0, last};
        }
        // An end key carries the last pose along, while a restart needs none because the first key
        // follows.
        keys[i] =
            loops ? AssemblyKey{AssemblyKey::kRestart, 0, nullptr} : AssemblyKey{AssemblyKey::kEnd, 0, last};
        m_keys.push_back(std::move(keys));
        return m_keys.back().get();
    }

private:
    const PartPose* Poses(Motion motion, int k, int n) {
        auto poses = std::make_unique<PartPose[]>(kParts);
        for (uint32_t p = 0; p < kParts; ++p) {
            const Offset o = Move(motion, k, n, p);
            // A negative angle wraps into 16 bits, so -0x200 is stored as 0xFE00, the same turn
            // the other way. A frame of -1 is passed on as it is.
            poses[p] = PartPose{int16_t(kRest[p].x + o.x), int16_t(kRest[p].y + o.y), uint16_t(o.angle),
                                kRest[p].depthStep, kRest[p].frame};
        }
        m_poses.push_back(std::move(poses));
        return m_poses.back().get();
    }

    std::vector<std::unique_ptr<AssemblyKey[]>> m_keys;
    std::vector<std::unique_ptr<PartPose[]>> m_poses;
};

constexpr int16_t M = AssemblyKey::kMarker;

BossShipSequences Build(Store& s) {
    BossShipSequences q;
    q.idle = s.Make(Motion::kIdle, {8, 8, 8, 15, 10, 5, 8, 8, 8, 15, 10, 5}, true);
    q.walk = s.Make(Motion::kStep, {3, 5, 5, 5, 5, 5, 5, 5}, true);
    q.run = s.Make(Motion::kRun, {3, 2, 3, 2, 3, 2, 3, 2}, true);
    q.slowWalk = s.Make(Motion::kSlow, {5, 5, 5, 5, 5, 5, 5, 5}, true);
    q.glide = s.Make(Motion::kGlide, {16, 16, 16, 16}, true);
    q.jump = s.Make(Motion::kJump, {5, 5, 5, 8}, false);
    q.fall = s.Make(Motion::kFall, {5, 5, 5}, false);
    q.stomp = s.Make(Motion::kStomp, {2, 8, 20, 20, 15, 20, 5, 10, 1}, false);
    q.grab = s.Make(Motion::kGrab, {8, 12, 8, 8, 5, 4, 3, 3, 3, 3, 2, 5, 5, 1}, false);
    // The same number of keys as the grab gives the same poses, in 39 time units instead of 70.
    q.quickGrab = s.Make(Motion::kGrab, {4, 6, 4, 4, 3, 2, 2, 2, 2, 2, 1, 3, 3, 1}, false);
    q.hold = s.Make(Motion::kHold, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, true);
    // The marker stands between poses 2 and 3, just where Move swings the barrel from behind to
    // the front.
    q.throwing = s.Make(Motion::kThrow, {10, 10, 10, M, 10, 10, 10, 10, 10, 10, 10}, false);
    q.roar =
        s.Make(Motion::kRoar, {10, 8, 8, 8, 8, 8, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 5, 8, 8, 8, 10}, false);
    q.leap = s.Make(Motion::kLeap, {20, 5, 10, 20, 10, 5, 5}, false);
    q.drop = s.Make(Motion::kDrop, {10, 5, 5}, false);
    q.splash = s.Make(Motion::kSplash, {12, 10, 8, 20, 1}, false);
    q.hurt = s.Make(Motion::kHurt, {10, 1, 5, 3, 3, 3,  3,  3,  3,  3, 3, 3, 3, 3, 3, 3,
                                    3,  3, 3, 3, 5, 10, 12, 10, 10, 5, 5, 5, 5, 5, 1},
                    false);
    q.sink = s.Make(Motion::kSink, {1, 5, 5, 5, 2, 2, 2, 2, 2, 3, 3, 5, 5, 2, 5, 30, 1}, false);
    q.anchor = s.Make(
        Motion::kAnchor,
        {10, 10, 10, 5, 5, 8, 8, 10, 50, 1, 20, 30, 30, 30, 30, 12, 12, 5, 8, 10, 10, 8, 10, 20, 10}, false);
    q.turn53 = s.Make(Motion::kTurn, {3, 5, 8, 5, 5, 5, 5, 5, 5}, false);
    q.turn54 = s.Make(Motion::kTurn, {4, 4, 4, 4, 5, 3, 1, 1}, false);
    q.turn55 = s.Make(Motion::kTurn, {5, 5, 5, 3, 5, 3, 3, 3}, false);
    q.turn56 = s.Make(Motion::kTurn, {5, 5, 5, 5, 4, 3, 7, 1}, false);
    q.rest = s.Make(Motion::kRest, {8}, true);
    return q;
}

} // namespace

const BossShipSequences& BossShipDefaultSequences() {
    // The store is declared first, so it is ready when Build fills it and is destroyed after the
    // sequences that point into it.
    static Store store;
    static const BossShipSequences sequences = Build(store);
    return sequences;
}
