/*
 * Serialises a qzModelSpec tree into one binary blob, using labels to stand for places whose
 * position is not known yet. Write puts down the header and the root's head, then has one helper
 * per record kind append what lies beneath. A helper whose record has children writes those first,
 * collects the labels they return, and then writes its own record followed by a table of offsets
 * to them. Records, tables and data blocks start on 8-byte boundaries, so alignment has to come
 * before a label is taken or bound.
 */
#include "tools/qzModelWriter.h"

#include <cstring>

#include "engine/render/ModelFile.h"

namespace {

using Label = qzBlobWriter::Label;

// The common head of a record: kind, child count and the child table's entry (null without children).
void Head(qzBlobWriter& w, uint32_t kind, uint32_t children, Label table) {
    w.AppendU32(kind);
    w.AppendU32(children);
    // With no children, Table returns without binding its label, so an offset to it would have no
    // target; a null goes in instead.
    if (children)
        w.AppendOffset(table);
    else
        w.AppendNull();
}

// The label must be the one passed to Head, and children must hold as many entries as Head was
// told.
void Table(qzBlobWriter& w, Label table, const std::vector<Label>& children) {
    if (children.empty()) return;
    w.Align(8);
    w.Bind(table);
    w.AppendOffsetTable(std::span<const Label>(children.data(), children.size()));
}

// Row by row: m[0][0] to m[0][3] come first, 64 bytes in all.
void Matrix(qzBlobWriter& w, const Matrix4& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) w.AppendF32(m.m[r][c]);
}

void Vector(qzBlobWriter& w, const Vec3& v) {
    w.AppendF32(v.x);
    w.AppendF32(v.y);
    w.AppendF32(v.z);
}

Label Property(qzBlobWriter& w, const qzModelPropertySpec& p) {
    w.Align(8);
    const Label record = w.Here();
    const Label values = w.NewLabel(), times = w.NewLabel();
    Head(w, ModelFile::kProperty, 0, Label{});
    w.AppendU32(p.key);
    w.AppendU8(p.type);
    w.AppendZeros(3);
    w.AppendOffset(values);
    if (p.times.empty())
        w.AppendNull();
    else
        w.AppendOffset(times);
    w.AppendNull(); // not read
    w.Align(8);
    w.Bind(values);
    // The values offset leads to these eight zero bytes, and the elements follow directly. They
    // are copied as raw bytes, so the caller must have packed them to suit the type.
    w.AppendU64(0);
    w.AppendBytes(p.elements.data(), p.elements.size());
    if (!p.times.empty()) {
        w.Align(8);
        w.Bind(times);
        w.AppendU32(0);
        // The byte size of the times, not their number: three times give 12.
        w.AppendU32(uint32_t(4 * p.times.size()));
        for (float t : p.times) w.AppendF32(t);
    }
    return record;
}

Label PropertyGroup(qzBlobWriter& w, const qzModelPropertyGroupSpec& g) {
    // The properties go out before the group's own record, which keeps the record's fields
    // contiguous. The Align after them is needed because element bytes can end at any position.
    std::vector<Label> children;
    for (const qzModelPropertySpec& p : g.properties) children.push_back(Property(w, p));
    w.Align(8);
    const Label record = w.Here(), table = w.NewLabel();
    Head(w, ModelFile::kPropertyGroup, uint32_t(children.size()), table);
    w.AppendU32(g.key);
    w.AppendU32(0);
    w.AppendNull(); // not read
    Table(w, table, children);
    return record;
}

Label Mesh(qzBlobWriter& w, const qzModelMeshSpec& m) {
    w.Align(8);
    const Label record = w.Here();
    Head(w, ModelFile::kMesh, 0, Label{});
    w.AppendU64(0); // not read
    for (const uint32_t* key : {m.textureKey, m.vertexKey, m.indexKey}) {
        w.AppendU32(key[0]);
        w.AppendU32(key[1]);
    }
    Vector(w, m.min);
    Vector(w, m.max);
    return record;
}

Label NodeGroup(qzBlobWriter& w, const qzModelNodeGroupSpec& g) {
    std::vector<Label> children;
    for (const qzModelMeshSpec& m : g.meshes) children.push_back(Mesh(w, m));
    // The inline matrix in the group record is written either way, so this child adds a second
    // matrix and leaves the record's layout unchanged.
    if (g.nodeDataChild) {
        w.Align(8);
        const Label record = w.Here(), data = w.NewLabel();
        Head(w, ModelFile::kNodeData, 0, Label{});
        w.AppendU64(0);
        w.AppendOffset(data);
        w.Align(8);
        w.Bind(data);
        w.AppendU64(0);
        Matrix(w, g.childNodeData);
        children.push_back(record);
    }
    for (const qzModelPropertyGroupSpec& p : g.propertyGroups) children.push_back(PropertyGroup(w, p));

    w.Align(8);
    const Label record = w.Here(), table = w.NewLabel(), ids = w.NewLabel();
    Head(w, ModelFile::kNodeGroup, uint32_t(children.size()), table);
    w.AppendU64(0);
    w.AppendU32(uint32_t(g.nodeIds.size()));
    w.AppendU32(0);
    w.AppendU32(g.id);
    w.AppendU32(0);
    Matrix(w, g.nodeData);
    if (g.nodeIds.empty())
        w.AppendNull();
    else
        w.AppendOffset(ids);
    w.AppendNull(); // not read
    w.AppendNull(); // not read
    Table(w, table, children);
    if (!g.nodeIds.empty()) {
        w.Align(8);
        w.Bind(ids);
        w.AppendU64(0);
        for (uint32_t id : g.nodeIds) w.AppendU32(id);
    }
    return record;
}

Label Track(qzBlobWriter& w, const qzModelTrackSpec& t) {
    w.Align(8);
    const Label record = w.Here(), keys = w.NewLabel();
    // A track with only one kind of key still gets a block; the two counts in the record tell
    // where positions end and rotations begin.
    const bool hasKeys = !t.positions.empty() || !t.rotations.empty();
    Head(w, ModelFile::kBoneTrack, 0, Label{});
    w.AppendU32(t.boneId);
    w.AppendI32(t.parent);
    w.AppendU32(uint32_t(t.positions.size()));
    w.AppendU32(uint32_t(t.rotations.size()));
    w.AppendU32(0); // no third keys
    w.AppendU32(t.flags);
    if (hasKeys)
        w.AppendOffset(keys);
    else
        w.AppendNull();
    w.AppendNull(); // not read
    if (hasKeys) {
        w.Align(8);
        w.Bind(keys);
        // Two positions and three rotations make a block of 8 + 2 * 16 + 4 * 20 = 120 bytes, the
        // fourth rotation being the repeated one.
        w.AppendU64(0);
        for (const qzModelPositionKey& k : t.positions) {
            w.AppendF32(k.time);
            Vector(w, k.position);
        }
        auto rotation = [&](const qzModelRotationKey& k) {
            w.AppendF32(k.time);
            w.AppendF32(k.rotation.x);
            w.AppendF32(k.rotation.y);
            w.AppendF32(k.rotation.z);
            w.AppendF32(k.rotation.w);
        };
        for (const qzModelRotationKey& k : t.rotations) rotation(k);
        // The rotation count in the record leaves this extra key out. back() needs at least one
        // rotation, hence the test.
        if (!t.rotations.empty()) rotation(t.rotations.back());
    }
    return record;
}

Label Skeleton(qzBlobWriter& w, const qzModelSkeletonSpec& s) {
    std::vector<Label> children;
    for (const qzModelTrackSpec& t : s.tracks) children.push_back(Track(w, t));
    for (const qzModelPropertyGroupSpec& p : s.propertyGroups) children.push_back(PropertyGroup(w, p));
    w.Align(8);
    const Label record = w.Here(), table = w.NewLabel();
    Head(w, ModelFile::kSkeleton, uint32_t(children.size()), table);
    w.AppendF32(s.length);
    // Counts the tracks alone, which come first in the child table: with 20 tracks and 2 property
    // groups the head says 22 and this field 20.
    w.AppendU32(uint32_t(s.tracks.size()));
    Vector(w, s.min);
    Vector(w, s.max);
    Table(w, table, children);
    return record;
}

} // namespace

std::vector<uint8_t> qzModelWriter::Write(const qzModelSpec& spec) {
    qzBlobWriter w;
    const Label rootTable = w.NewLabel();
    // The root's head precedes its children, so their number is worked out up front and must equal
    // the size top reaches below.
    const size_t children = spec.resources.size() + spec.groups.size() + (spec.hasSkeleton ? 1 : 0);
    w.AppendU32(0x4433517Au); // not read
    const size_t sizeAt = w.AppendU32(0);
    w.AppendU64(0);
    Head(w, ModelFile::kRoot, uint32_t(children), rootTable);

    std::vector<Label> top;
    for (const qzGpuResourceRecordSpec& r : spec.resources) top.push_back(AppendGpuResourceRecord(w, r));
    for (const qzModelNodeGroupSpec& g : spec.groups) top.push_back(NodeGroup(w, g));
    if (spec.hasSkeleton) top.push_back(Skeleton(w, spec.skeleton));
    Table(w, rootTable, top);
    w.Align(8);
    // Patched after the last Align, so that the size includes the header and the closing padding.
    w.PatchU32(sizeAt, uint32_t(w.Size()));
    return w.Finish();
}

std::vector<uint8_t> qzModelWriter::Floats(const std::vector<float>& values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    // An empty vector's data() may be null, which memcpy must not be given. The floats keep the
    // host's byte order.
    if (!values.empty()) memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> qzModelWriter::Ints(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    if (!values.empty()) memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}
