/*
 * Holds the table of vertex formats and answers questions about it by format number. Elements
 * gives direct access to a row, Stride adds up its element sizes, and BuildPair joins two rows
 * into one declaration for geometry and per-instance data in separate streams. The table is
 * constant, so the returned pointers stay valid for the life of the program.
 */
#include "engine/render/qzVertexFormats.h"

namespace {

using namespace sys::gpu;

// Leaves the stream at 0 for each table element; BuildPair changes it in its own copy for instance
// data.
constexpr VertexElement E(uint16_t offset, uint8_t type, uint8_t use, uint8_t index = 0) {
    return {0, offset, type, 0, use, index};
}

// Shorthands for the element types and usages of the table.
constexpr uint8_t F2 = vtype::kFloat2, F3 = vtype::kFloat3, F4 = vtype::kFloat4, H2 = vtype::kFloat16x2,
                  H4 = vtype::kFloat16x4, C = vtype::kColor, UB4 = vtype::kUByte4, UB4N = vtype::kUByte4N,
                  S4 = vtype::kShort4;
constexpr uint8_t POS = vusage::kPosition, TEX = vusage::kTexCoord, NRM = vusage::kNormal,
                  TAN = vusage::kTangent, BIN = vusage::kBinormal, COL = vusage::kColor,
                  BW = vusage::kBlendWeight, BI = vusage::kBlendIndices;

// Rows shorter than kMaxElements are padded with zeroed elements, which are not an end marker, so
// readers must stop at count.
struct Format {
    uint32_t count;
    VertexElement elements[qzVertexFormats::kMaxElements];
};

// The position in the table is the format number, and other code names formats by that number
// (quads use 4, mesh layouts 9 to 11 and 20 to 25), so rows must not be moved or removed. Rows
// with equal contents, such as 1 and 7, are still separate formats. Within a row each element
// starts where the previous one ends; a gap would make Stride too small.
const Format kVertexFormats[qzVertexFormats::kCount] = {
    /* 0 */ {1, {E(0, F3, POS)}},
    /* 1 */ {1, {E(0, F3, TEX)}},
    /* 2 */ {1, {E(0, F4, POS)}},
    /* 3 */ {1, {E(0, H4, POS)}},
    /* 4 */ {3, {E(0, F3, POS), E(12, F2, TEX), E(20, C, COL)}},
    /* 5 */ {2, {E(0, F3, POS), E(12, F2, TEX)}},
    /* 6 */ {2, {E(0, F3, POS), E(12, F4, TEX)}},
    /* 7 */ {1, {E(0, F3, TEX)}},
    /* 8 */ {2, {E(0, F3, POS), E(12, F3, TEX)}},
    /* 9 */ {3, {E(0, F3, POS), E(12, H4, NRM), E(20, H2, TEX)}},
    /* 10 */ {4, {E(0, F3, POS), E(12, H4, NRM), E(20, H2, TEX), E(24, C, COL)}},
    /* 11 */ {5, {E(0, F3, POS), E(12, H4, NRM), E(20, H4, TAN), E(28, H4, BIN), E(36, H2, TEX)}},
    /* 12 */
    {6, {E(0, F3, POS), E(12, H4, NRM), E(20, H4, TAN), E(28, H4, BIN), E(36, C, COL), E(40, H2, TEX)}},
    /* 13 */ {2, {E(0, F3, POS), E(12, C, COL)}},
    /* 14 */ {2, {E(0, F4, POS), E(16, F3, COL)}},
    /* 15 */ {3, {E(0, F3, POS), E(12, F3, NRM), E(24, C, COL)}},
    /* 16 */ {5, {E(0, F3, POS), E(12, F3, NRM), E(24, F3, TAN), E(36, F3, BIN), E(48, C, COL)}},
    /* 17 */ {2, {E(0, F3, POS), E(12, F3, TEX)}},
    /* 18 */
    {6,
     {E(0, F4, TEX, 1), E(16, F4, TEX, 2), E(32, C, COL), E(36, F4, NRM), E(52, F4, TAN), E(68, F4, TEX, 3)}},
    /* 19 */ {4, {E(0, F3, POS), E(12, F4, TEX), E(28, C, COL), E(32, C, COL, 1)}},
    /* 20 */ {5, {E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, H4, NRM), E(28, H2, TEX)}},
    /* 21 */
    {7,
     {E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, H4, NRM), E(28, H4, TAN), E(36, H4, BIN),
      E(44, H2, TEX)}},
    /* 22 */
    {6, {E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, H4, NRM), E(28, H2, TEX), E(32, H2, TEX, 1)}},
    /* 23 */
    {8,
     {E(0, F3, POS), E(12, UB4N, BW), E(16, UB4, BI), E(20, H4, NRM), E(28, H4, TAN), E(36, H4, BIN),
      E(44, H2, TEX), E(48, H2, TEX, 1)}},
    /* 24 */ {4, {E(0, F3, POS), E(12, H4, NRM), E(20, H2, TEX), E(24, H2, TEX, 1)}},
    /* 25 */
    {6, {E(0, F3, POS), E(12, H4, NRM), E(20, H4, TAN), E(28, H4, BIN), E(36, H2, TEX), E(40, H2, TEX, 1)}},
    /* 26 */ {5, {E(0, F3, POS), E(12, H4, NRM), E(20, C, COL), E(24, H2, TEX), E(28, H2, TEX, 1)}},
    /* 27 */
    {7,
     {E(0, F3, POS), E(12, H4, NRM), E(20, H4, TAN), E(28, H4, BIN), E(36, C, COL), E(40, H2, TEX),
      E(44, H2, TEX, 1)}},
    /* 28 */ {2, {E(0, F3, POS), E(12, H4, NRM)}},
    /* 29 */ {4, {E(0, F3, POS), E(12, F3, NRM), E(24, F2, TEX), E(32, F2, TEX, 1)}},
    /* 30 */ {1, {E(0, UB4, POS)}},
    /* 31 */ {1, {E(0, S4, POS)}},
    /* 32 */ {2, {E(0, H4, POS), E(8, H4, TEX)}},
    /* 33 */ {1, {E(0, UB4, POS)}},
};

} // namespace

// An unknown format gives null and a count of 0, so a loop over count is harmless without a null
// check. The elements carry no kDeclEnd.
const VertexElement* qzVertexFormats::Elements(uint32_t format, uint32_t* count) {
    if (format >= kCount) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = kVertexFormats[format].count;
    return kVertexFormats[format].elements;
}

// Relies on rows without gaps: format 4 is 12 + 8 + 4 = 24 bytes. An unknown format has no
// elements and so gives 0, which callers can use as a validity test.
uint32_t qzVertexFormats::Stride(uint32_t format) {
    uint32_t count = 0;
    const VertexElement* elements = Elements(format, &count);
    uint32_t stride = 0;
    for (uint32_t i = 0; i < count; ++i) stride += DeclTypeSize(elements[i].type);
    return stride;
}

// The caller's array needs room for both rows and the end marker, at most 2 x kMaxElements + 1
// elements. Formats 5 and 18 give 2 + 6 + 1 = 9. When either format is unknown, out is not
// written.
bool qzVertexFormats::BuildPair(uint32_t g, uint32_t i, VertexElement* out) {
    uint32_t geometryCount = 0, instanceCount = 0;
    const VertexElement* geometry = Elements(g, &geometryCount);
    const VertexElement* instances = Elements(i, &instanceCount);
    if (!geometry || !instances) return false;
    uint32_t n = 0;
    for (uint32_t k = 0; k < geometryCount; ++k) out[n++] = geometry[k];
    for (uint32_t k = 0; k < instanceCount; ++k) {
        out[n] = instances[k];
        // Offsets are copied unchanged because they count from the start of a vertex in their own
        // stream. Usage indices are kept as well: format 18 has texture coordinates 1 to 3, which
        // do not collide with index 0 of format 5.
        out[n++].stream = 1;
    }
    out[n] = kDeclEnd;
    return true;
}
