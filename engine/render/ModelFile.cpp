/*
 * Decides whether a model file's bytes are well formed, then has them relocated. Prepare runs
 * Check, which tests the header and lets a Checker walk the records from the root with a list of
 * pending offsets. Record tests what is common to the kinds and queues the children, and Fields
 * tests the data particular to a kind. Offsets are still relative to the file's start at this
 * stage, so the check has to come before relocation turns them into pointers.
 */
#include "engine/render/ModelFile.h"

#include <unordered_set>
#include <vector>

#include "engine/core/qzLog.h"
#include "engine/resource/qzResourceHandle.h"

namespace {

// Walks the unrelocated tree; the first fault is kept for the one log line.
class Checker {
public:
    Checker(const uint8_t* data, size_t limit) : m_data(data), m_limit(limit) {}

    // Takes the newest pending offset first and keeps its own list instead of recursing, so a
    // deeply nested file cannot exhaust the call stack. The walk ends even on a file whose records
    // form a loop, because Record refuses an offset it has seen.
    const char* Walk() {
        std::vector<uint64_t> pending = {ModelFile::kRootAt};
        while (!pending.empty()) {
            const uint64_t at = pending.back();
            pending.pop_back();
            if (const char* fault = Record(at, pending, at == ModelFile::kRootAt)) return fault;
        }
        return nullptr;
    }
    uint64_t FaultAt() const { return m_faultAt; }

private:
    // Written as a subtraction because at + bytes could wrap for a huge offset. With a limit of
    // 100, 16 bytes at 96 are refused, as only 4 are left.
    bool Fits(uint64_t at, uint64_t bytes) const { return at <= m_limit && bytes <= m_limit - at; }
    uint32_t U32(uint64_t at) const {
        uint32_t v;
        // Copied rather than read through a cast pointer, since an offset from the file may have
        // any alignment.
        memcpy(&v, m_data + at, 4);
        return v;
    }
    uint64_t U64(uint64_t at) const {
        uint64_t v;
        memcpy(&v, m_data + at, 8);
        return v;
    }
    // The target of an entry holding the offset of bytes bytes; 0 (absent) is allowed when optional.
    bool Target(uint64_t entry, uint64_t bytes, bool optional, uint64_t* out) const {
        *out = U64(entry);
        if (*out == 0) return optional;
        return Fits(*out, bytes);
    }

    const char* Record(uint64_t at, std::vector<uint64_t>& pending, bool root) {
        // Names the record being examined, so a fault found in a child entry is reported at the
        // parent's byte.
        m_faultAt = at;
        // Covers only the common 16 bytes, which must be readable before the kind can be looked
        // up; the kind's full size is tested further down.
        if (!Fits(at, 16)) return "a record lies outside the file";
        if (!m_seen.insert(at).second) return "a record is reached twice";
        const uint32_t kind = U32(at);
        if (kind >= ModelFile::kKindCount) return "a record has an unknown kind";
        // Works in both directions: the first record must be of the root kind, and no other record
        // may be.
        if (root != (kind == ModelFile::kRoot)) return "a root record is out of place";
        if (!Fits(at, ModelFile::kRecordSize[kind])) return "a record runs past the end of the file";
        const uint32_t children = U32(at + 4);
        uint64_t table = 0;
        if (children && !Target(at + 8, uint64_t(children) * 8, false, &table))
            return "a child table lies outside the file";
        // Counts the bone tracks among the children and skips other kinds. The third track, index
        // 2, may name parent -1, 0 or 1.
        int32_t trackIndex = 0;
        for (uint32_t i = 0; i < children; ++i) {
            const uint64_t child = U64(table + 8ull * i);
            if (child == 0) return "a child entry is empty";
            if (!Fits(child, 16)) return "a child lies outside the file";
            // Tracks sample in table order, so a parent must come before its child.
            if (kind == ModelFile::kSkeleton && U32(child) == ModelFile::kBoneTrack) {
                // The parent field lies beyond the 16 bytes tested so far, and the child itself is
                // only examined later, so its full size is tested here first.
                if (!Fits(child, ModelFile::kRecordSize[ModelFile::kBoneTrack]))
                    return "a bone track runs past the end of the file";
                int32_t parent;
                memcpy(&parent, m_data + child + ModelFile::kTrack_Parent, 4);
                if (parent < -1 || parent >= trackIndex) return "a bone track names a later parent";
                ++trackIndex;
            }
            pending.push_back(child);
        }
        return Fields(at, kind);
    }

    const char* Fields(uint64_t at, uint32_t kind) const {
        uint64_t target = 0;
        switch (kind) {
        case ModelFile::kNodeGroup: {
            // Held in 64 bits so that 8 + 4 x count cannot wrap. Ten nodes need 48 bytes; with no
            // nodes the table may be absent.
            const uint64_t nodes = U32(at + ModelFile::kGroup_NodeCount);
            if (!Target(at + ModelFile::kGroup_NodeIds, 8 + 4 * nodes, nodes == 0, &target))
                return "a node group's id table lies outside the file";
            return nullptr;
        }
        case ModelFile::kBoneTrack: {
            const uint64_t positions = U32(at + ModelFile::kTrack_PositionCount);
            const uint64_t rotations = U32(at + ModelFile::kTrack_RotationCount);
            // Rotation keys are followed by one extra, but only if there are some: 3 positions and
            // 2 rotations need 8 + 48 + 60 = 116 bytes.
            const uint64_t bytes = 8 + positions * ModelFile::kPositionKeySize +
                                   (rotations ? (rotations + 1) * ModelFile::kRotationKeySize : 0);
            if (!Target(at + ModelFile::kTrack_Keys, bytes, positions == 0 && rotations == 0, &target))
                return "a bone track's keys lie outside the file";
            return nullptr;
        }
        case ModelFile::kNodeData:
            if (!Target(at + ModelFile::kNodeData_Pointer, 8 + ModelFile::kMatrixBytes, false, &target))
                return "node data lie outside the file";
            return nullptr;
        case ModelFile::kProperty:
            if (!Target(at + ModelFile::kProp_Values, 8, true, &target))
                return "a property's values lie outside the file";
            if (!Target(at + ModelFile::kProp_Times, 8, true, &target))
                return "a property's key times lie outside the file";
            // At this point target holds the key times, as the second call replaced the values'
            // offset. Zero means that there are none; otherwise the stated byte size must make
            // whole 4-byte times and fit behind the 8-byte header.
            if (target) {
                const uint32_t bytes = U32(target + 4);
                if (bytes % 4 || !Fits(target + 8, bytes))
                    return "a property's key times lie outside the file";
            }
            return nullptr;
        default:
            return nullptr;
        }
    }

    const uint8_t* m_data;
    uint64_t m_limit;
    uint64_t m_faultAt = 0;
    std::unordered_set<uint64_t> m_seen;
};

} // namespace

bool ModelFile::Check(const uint8_t* data, size_t size, const char* name) {
    if (!name) name = "?";
    if (!data || size < kHeaderSize + kRecordSize[kRoot]) {
        qzPrintf("ModelFile(ERROR) : %s has %zu bytes, too few for a model\n", name, data ? size : size_t(0));
        return false;
    }
    uint32_t stated;
    memcpy(&stated, data + 4, 4);
    // From here on the stated size is the limit, not the loaded one: a 1000-byte file that states
    // 900 may not refer to its last 100 bytes.
    if (stated > size || stated < kHeaderSize + kRecordSize[kRoot]) {
        qzPrintf("ModelFile(ERROR) : %s states %u bytes but has %zu\n", name, stated, size);
        return false;
    }
    Checker checker(data, stated);
    if (const char* fault = checker.Walk()) {
        qzPrintf("ModelFile(ERROR) : %s: %s (byte %llu)\n", name, fault,
                 static_cast<unsigned long long>(checker.FaultAt()));
        return false;
    }
    return true;
}

bool ModelFile::Prepare(qzResourceHandle* handle) {
    return qzRelocateResourceOnce(handle, [handle](void* data, size_t size) {
        // The order matters: relocation rewrites the bytes in place, so it runs only after Check
        // has accepted them.
        uint8_t* bytes = static_cast<uint8_t*>(data);
        return Check(bytes, size, handle->name) && ApplyRelocationLayout(bytes, size, bytes + kRootAt, true);
    });
}
