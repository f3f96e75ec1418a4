/*
 * Serialises particle effects from the inside out. The Prop functions build property trees as
 * self-contained byte blocks, the description writers join such trees behind an emitter header,
 * and WriteEffectBank stores the descriptions with their templates and groups, reached through
 * offset tables. Trees can be copied whole because their references are relative, while the bank's
 * tables hold offsets from its start. MakeDemoEffectBank runs the whole chain, and its effects
 * name templates by index, so the order in which templates are added matters.
 */
#include "tools/qzEffectBankWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/particles/qzParticleRenderGroup.h"
#include "engine/particles/qzPropertyRecord.h"

namespace {

void PutBankU32(qzPropertyBytes& out, uint32_t value) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}
void PutF32(qzPropertyBytes& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutBankU32(out, bits);
}
// Overwrites 8 bytes that must already exist; it does not grow the buffer.
void PutU64At(std::vector<uint8_t>& out, size_t at, uint64_t value) {
    std::memcpy(out.data() + at, &value, 8);
}
void Align8(std::vector<uint8_t>& out) {
    // Rounds the size up to a multiple of 8 with zero bytes: 13 becomes 16, and 16 stays 16.
    out.resize((out.size() + 7) & ~size_t(7), 0);
}
// Copies the record's raw bytes, so T must be a plain structure without pointers or owning
// members. The result is an offset rather than a pointer, because later appends may move the
// buffer.
template <typename T> size_t AppendRecord(std::vector<uint8_t>& out, const T& record) {
    Align8(out);
    const size_t at = out.size();
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    out.insert(out.end(), p, p + sizeof(T));
    return at;
}
// Cuts a long name to room - 1 bytes; the cleared field then always ends in a zero. The room must
// be at least 1.
void CopyName(char* destination, size_t room, const std::string& name) {
    std::memset(destination, 0, room);
    std::memcpy(destination, name.data(), std::min(name.size(), room - 1));
}

} // namespace

// A constant is the type word followed by its value, 8 bytes in all. The other plain value sources
// follow the same pattern with more words.
qzPropertyBytes PropScalar(float value) {
    qzPropertyBytes out;
    PutBankU32(out, kProp_ScalarConstant);
    PutF32(out, value);
    return out;
}

qzPropertyBytes PropScalarRandom(float lo, float hi) {
    qzPropertyBytes out;
    PutBankU32(out, kProp_ScalarRandom);
    PutF32(out, lo);
    PutF32(out, hi);
    return out;
}

qzPropertyBytes PropVector(float x, float y, float z) {
    qzPropertyBytes out;
    PutBankU32(out, kProp_VectorConstant);
    PutF32(out, x);
    PutF32(out, y);
    PutF32(out, z);
    return out;
}

qzPropertyBytes PropVectorRandom(float x0, float y0, float z0, float x1, float y1, float z1) {
    qzPropertyBytes out;
    PutBankU32(out, kProp_VectorRandom);
    for (float v : {x0, y0, z0, x1, y1, z1}) PutF32(out, v);
    return out;
}

qzPropertyBytes PropColour(uint32_t argb) {
    qzPropertyBytes out;
    PutBankU32(out, kProp_ColourConstant);
    PutBankU32(out, argb);
    return out;
}

qzPropertyBytes PropColourRandom(uint32_t lo, uint32_t hi) {
    qzPropertyBytes out;
    PutBankU32(out, kProp_ColourRandom);
    PutBankU32(out, lo);
    PutBankU32(out, hi);
    return out;
}

// All key counts come before the first key, so the curves must be given in the order and number
// the type expects. One curve of two keys takes 4 + 4 + 4 + 16 = 28 bytes.
qzPropertyBytes PropLinear(uint32_t type, float period,
                           const std::vector<std::vector<std::pair<float, float>>>& curves) {
    qzPropertyBytes out;
    PutBankU32(out, type);
    PutF32(out, period);
    for (const auto& curve : curves) PutBankU32(out, static_cast<uint32_t>(curve.size()));
    for (const auto& curve : curves)
        for (const auto& [t, v] : curve) {
            PutF32(out, t);
            PutF32(out, v);
        }
    return out;
}

qzBezierKey StraightBezierKey(float t0, float v0, float t1, float v1) {
    qzBezierKey key = {};
    key.p0[0] = t0;
    key.p0[1] = v0;
    // With the control points at the thirds both time and value run evenly along the curve, which
    // makes it a straight line. From (0, 1) to (1, 0.2) they are about (0.33, 0.73) and (0.67,
    // 0.47).
    key.c1[0] = t0 + (t1 - t0) / 3.0f;
    key.c1[1] = v0 + (v1 - v0) / 3.0f;
    key.c2[0] = t0 + 2.0f * (t1 - t0) / 3.0f;
    key.c2[1] = v0 + 2.0f * (v1 - v0) / 3.0f;
    key.p1[0] = t1;
    key.p1[1] = v1;
    return key;
}

qzPropertyBytes PropBezier(uint32_t type, float period, const std::vector<std::vector<qzBezierKey>>& curves) {
    qzPropertyBytes out;
    PutBankU32(out, type);
    PutF32(out, period);
    for (const auto& curve : curves) PutBankU32(out, static_cast<uint32_t>(curve.size()));
    for (const auto& curve : curves)
        for (const qzBezierKey& key : curve) {
            const auto* p = reinterpret_cast<const uint8_t*>(&key);
            out.insert(out.end(), p, p + sizeof key);
        }
    return out;
}

// Writes the record's own part first, then appends each child and points the matching reference
// field at it. The words must cover every reference field that gets a child, since those are
// patched in place without growing the block. Children beyond the type's reference count are left
// out.
qzPropertyBytes PropComposite(uint32_t type, std::initializer_list<uint32_t> words,
                              const std::vector<qzPropertyBytes>& children) {
    qzPropertyBytes out;
    PutBankU32(out, type);
    for (uint32_t word : words) PutBankU32(out, word);
    for (size_t i = 0; i < children.size() && i < PropertyReferenceCount(type); ++i) {
        const size_t field = PropertyReferenceOffset(type, uint32_t(i));
        // The distance runs from the reference field itself to the child about to be appended.
        // With fields at bytes 4 and 8 and two 8-byte children, the own part is 12 bytes: the
        // first child lands at 12 and stores 8, the second at 20 and stores 12.
        const uint32_t offset = static_cast<uint32_t>(out.size() - field);
        std::memcpy(out.data() + field, &offset, 4);
        out.insert(out.end(), children[i].begin(), children[i].end());
    }
    return out;
}

qzPropertyBytes PropDefault(uint32_t type) {
    // The size is asked for with no record given, which measures the type's default tree; the
    // block must have that size before the defaults are written into it.
    qzPropertyBytes out(PropertyTreeSize(nullptr, type));
    WriteDefaultProperty(type, out.data());
    return out;
}

// Fills every fixed slot, because WriteAnimatedDescription reads the type word of each one and an
// empty slot would have none. Callers then replace just the slots they need.
qzAnimatedEmitterSource::qzAnimatedEmitterSource() {
    records[0] = PropVector(0, 0, 0);
    records[1] = PropVector(0, 0, 0);
    records[2] = PropVector(0, 0, 0);
    records[3] = PropVector(0, 0, 0);
    records[4] = PropVector(0, 0, 0);
    records[5] = PropScalar(100.0f);
    records[6] = PropScalar(0.0f);
    records[7] = PropDefault(kProp_BoxShape);
    records[8] = PropScalar(100.0f);
    records[9] = PropScalar(0.0f);
    records[10] = PropScalar(1.0f);
    records[11] = PropScalar(0.0f);
}

// Rearranges the trees so that the own parts of all records stand in one run behind the header,
// ended by an empty record, with the referenced trees gathered in a pool after them. The first
// loop measures both areas, the second fills them. Every record must hold at least its type word.
std::vector<uint8_t> WriteAnimatedDescription(const qzAnimatedEmitterSource& source) {
    std::vector<const qzPropertyBytes*> all;
    for (const auto& record : source.records) all.push_back(&record);
    for (const auto& record : source.list) all.push_back(&record);
    // The extra 4 bytes are for the closing record. own ends where the pool begins, and total is
    // the whole size: a record of 12 bytes with two 8-byte children adds 12 to own and 28 to
    // total.
    size_t own = sizeof(qzAnimatedDescriptionHeader) + 4, total = own;
    for (const qzPropertyBytes* record : all) {
        const auto* r = reinterpret_cast<const qzPropertyRecord*>(record->data());
        own += PropertyRecordSize(r, r->type);
        total += record->size();
    }
    std::vector<uint8_t> out(total, 0);
    std::memcpy(out.data(), &source.header, sizeof source.header);
    // Both pointers go into out, so it has its final size before they are taken and is not resized
    // afterwards. Each call moves them on past what it wrote.
    uint8_t* cursor = out.data() + sizeof source.header;
    uint8_t* pool = out.data() + own;
    for (const qzPropertyBytes* record : all)
        WritePropertyTree(reinterpret_cast<const qzPropertyRecord*>(record->data()), &cursor, &pool);
    // The closing record has to come last, after the list records, as it marks where the run ends.
    WritePropertyTree(nullptr, &cursor, &pool);
    return out;
}

// Uses the same two-area layout as WriteAnimatedDescription, but with no fixed slots: the records
// appear in exactly the order given.
std::vector<uint8_t> WriteLightningDescription(const LightningEmitterDesc& header,
                                               const std::vector<qzPropertyBytes>& records) {
    size_t own = sizeof header + 4, total = own;
    for (const qzPropertyBytes& record : records) {
        const auto* r = reinterpret_cast<const qzPropertyRecord*>(record.data());
        own += PropertyRecordSize(r, r->type);
        total += record.size();
    }
    std::vector<uint8_t> out(total, 0);
    std::memcpy(out.data(), &header, sizeof header);
    uint8_t* cursor = out.data() + sizeof header;
    uint8_t* pool = out.data() + own;
    for (const qzPropertyBytes& record : records)
        WritePropertyTree(reinterpret_cast<const qzPropertyRecord*>(record.data()), &cursor, &pool);
    WritePropertyTree(nullptr, &cursor, &pool);
    return out;
}

qzPropertyBytes PropPhase(uint32_t phase, float duration, float blendTime) {
    // The words of a composite are integers, so the floats are passed as their bit patterns; a
    // cast would turn a duration of 0.5 into 0.
    uint32_t d, b;
    std::memcpy(&d, &duration, 4);
    std::memcpy(&b, &blendTime, 4);
    return PropComposite(38, {phase, d, b}, {});
}

// Reserves the header and the four tables first, then appends the records and fills in each table
// slot as its record's offset becomes known. The header is kept aside and copied in at the end.
std::vector<uint8_t> WriteEffectBank(const qzEffectBankSource& source) {
    std::vector<uint8_t> out(sizeof(qzEffectBankHeader), 0);
    qzEffectBankHeader header = {};
    header.templateCount = static_cast<int32_t>(source.templates.size());
    header.groupCount = static_cast<int32_t>(source.groups.size());
    header.effectCount = static_cast<int32_t>(source.effects.size());
    // Reserves one 8-byte slot per entry and returns where the table starts. An empty list still
    // gets a valid offset but takes no slots.
    auto table = [&](size_t count) {
        Align8(out);
        const size_t at = out.size();
        out.resize(at + 8 * count, 0);
        return at;
    };
    header.templateTable = table(source.templates.size());
    header.trackTable = table(source.templates.size());
    header.groupTable = table(source.groups.size());
    header.effectTable = table(source.effects.size());
    for (size_t i = 0; i < source.templates.size(); ++i) {
        const qzEffectBankTemplate& t = source.templates[i];
        qzEmitterTemplate record = {};
        CopyName(record.name, sizeof record.name, t.name);
        record.groupIndex = t.groupIndex;
        record.settings = t.settings;
        // The record is appended before PutU64At runs, and that function looks up the buffer's
        // address itself, so growth during the append does no harm. The same index i serves the
        // template and track tables.
        PutU64At(out, header.templateTable + 8 * i, AppendRecord(out, record));
        PutU64At(out, header.trackTable + 8 * i, AppendRecord(out, t.tracks));
    }
    for (size_t i = 0; i < source.groups.size(); ++i) {
        // The description starts from a group's defaults (a scale factor of 1 among them): zeroed
        // bytes would draw every particle 0 wide.
        ParticleGroupDesc desc;
        desc.type = uint32_t(source.groups[i].type);
        CopyName(desc.textureAName, sizeof desc.textureAName, source.groups[i].textureA);
        CopyName(desc.textureBName, sizeof desc.textureBName, source.groups[i].textureB);
        qzEffectGroupRecord record = {};
        // The group description sits behind the record's reserved bytes, which stay zero.
        std::memcpy(reinterpret_cast<uint8_t*>(&record) + sizeof record.reserved, &desc, sizeof desc);
        PutU64At(out, header.groupTable + 8 * i, AppendRecord(out, record));
    }
    for (size_t i = 0; i < source.effects.size(); ++i) {
        const qzEffectBankEffect& e = source.effects[i];
        Align8(out);
        // The start is remembered before anything is appended, as the table entry must name the
        // effect's header and not its description. That header is a 32-byte name, cut to 31
        // characters, and the template index at byte 32; the description follows at byte 36.
        const size_t at = out.size();
        out.resize(at + 36, 0);
        CopyName(reinterpret_cast<char*>(out.data() + at), 32, e.name);
        std::memcpy(out.data() + at + 32, &e.templateIndex, 4);
        out.insert(out.end(), e.description.begin(), e.description.end());
        PutU64At(out, header.effectTable + 8 * i, at);
    }
    Align8(out);
    // Replaces the zeroed space at the front now that the counts and table offsets are all set.
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

qzEffectBankSource MakeDemoEffectBank() {
    qzEffectBankSource bank;
    bank.groups.push_back({1, "autoload:demo.tex", ""});
    const char* names[4] = {"DemoPointStream", "DemoConeStream", "DemoConeBurst", "DemoAnimated"};
    // The four templates differ only in name. Their position in the list is the index the effects
    // below refer to.
    for (int kind = 0; kind < 4; ++kind) {
        qzEffectBankTemplate t;
        t.name = names[kind];
        t.groupIndex = 0;
        t.settings.capacity = 400;
        t.tracks.rotationAxes = 7;
        t.tracks.scaleXMin = 0.5f;
        t.tracks.scaleXMax = 1.0f;
        t.tracks.uniformScale = 1;
        t.tracks.scaleX.keyCount = 1;
        // One key spans the whole range from 0 to 1, so the scale shrinks evenly from 1 to 0.2.
        t.tracks.scaleX.keys[0] = StraightBezierKey(0.0f, 1.0f, 1.0f, 0.2f);
        t.tracks.spinZSpread = 2.0f;
        for (int c = 0; c < 4; ++c) {
            t.tracks.colourMin[c] = 200;
            t.tracks.colourMax[c] = 255;
            t.tracks.colour[c].keyCount = 1;
            // The first three channels keep a factor of 1 while the last one falls to 0.
            t.tracks.colour[c].keys[0] = StraightBezierKey(0.0f, 1.0f, 1.0f, c == 3 ? 0.0f : 1.0f);
        }
        bank.templates.push_back(t);
    }
    qzPointStreamDescription point;
    point.rate = 60.0f;
    point.rateSpread = 10.0f;
    point.speed = 2.0f;
    point.speedSpread = 0.5f;
    qzConeStreamDescription cone;
    cone.rate = 80.0f;
    cone.rateSpread = 20.0f;
    cone.speed = 3.0f;
    cone.speedSpread = 1.0f;
    qzConeBurstDescription burst;
    burst.count = 60;
    burst.batches = 3;
    burst.speed = 4.0f;
    burst.speedSpread = 1.0f;
    qzAnimatedEmitterSource animated;
    // Replaces the default constant speed of 100 with a random one between 1 and 2; slots not set
    // here keep their defaults.
    animated.records[5] = PropScalarRandom(1.0f, 2.0f);
    animated.records[7] = PropComposite(kProp_EllipsoidShape, {1, 0, 0},
                                        {PropVector(0.5f, 0.5f, 0.0f), PropVector(0.1f, 0.1f, 0.0f)});
    // A single curve with a period of 2, taking the rate from 20 at time 0 to 80 at time 1.
    animated.records[8] = PropLinear(kProp_ScalarLinear, 2.0f, {{{0.0f, 20.0f}, {1.0f, 80.0f}}});
    animated.list.push_back(PropComposite(kProp_Burst, {0, 0}, {PropScalar(0.5f), PropScalar(20.0f)}));
    animated.list.push_back(PropComposite(kProp_LoopPeriod, {0}, {PropScalar(1.0f)}));
    animated.list.push_back(PropComposite(kProp_AccelerationOverLife, {0}, {PropVector(0.0f, -1.0f, 0.0f)}));
    bank.effects.push_back({names[0], 0, DescriptionBytes(point)});
    bank.effects.push_back({names[1], 1, DescriptionBytes(cone)});
    bank.effects.push_back({names[2], 2, DescriptionBytes(burst)});
    bank.effects.push_back({names[3], 3, WriteAnimatedDescription(animated)});

    // The effects the main state shows: a fountain falling back under its own pull, a burst, and a
    // bolt between two points drawn with the same group.
    qzEffectBankTemplate fountainTemplate = bank.templates[1];
    fountainTemplate.name = "DemoFountain";
    fountainTemplate.settings.acceleration[1] = -6.0f;
    // Added after the first four, so it gets index 4, the one the DemoFountain effect names.
    bank.templates.push_back(fountainTemplate);
    // Starts as a copy of the cone, so the rate spread of 20 and speed spread of 1 carry over.
    qzConeStreamDescription fountain = cone;
    fountain.aim.coneAngle = 0.3f;
    fountain.rate = 120.0f;
    fountain.speed = 5.0f;
    fountain.lifetime = 1.5f;
    fountain.lifetimeSpread = 0.3f;
    bank.effects.push_back({"DemoFountain", 4, DescriptionBytes(fountain)});
    qzConeBurstDescription burstAll = burst;
    burstAll.count = 150;
    // Shares template 2 with DemoConeBurst and differs from it in its count, 150 instead of 60.
    bank.effects.push_back({"DemoBurst", 2, DescriptionBytes(burstAll)});
    const LightningEmitterDesc bolt = {4, 0, 0, 0, 17, 2, 0.0f, 0.0f};
    // Wraps a constant in a record whose only word after the type is the reference to it.
    auto scalar = [](uint32_t type, float value) { return PropComposite(type, {0}, {PropScalar(value)}); };
    // The bolt has no template, hence the index -1; its description starts with kind 4 and names
    // group 0's textures only through the bank.
    bank.effects.push_back(
        {"DemoBolt", -1,
         WriteLightningDescription(
             bolt, {PropPhase(1, 0.0f, 0.0f), PropComposite(33, {0}, {PropVector(-3.0f, 2.0f, 0.0f)}),
                    PropComposite(34, {0}, {PropVector(3.0f, 2.0f, 0.0f)}), scalar(36, 1.0f),
                    scalar(37, 0.3f), PropComposite(25, {0, 0}, {PropColour(0xFFA0C8FFu)}),
                    PropComposite(39, {0, 0, 0}, {PropScalar(0.08f), PropScalar(0.8f), PropScalar(0.0f)})})});
    return bank;
}
