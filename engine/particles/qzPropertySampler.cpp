/*
 * Sorts a property record into one of a few sampling forms and pulls out what that form needs, so
 * later samples skip the type lookup. Constants and random ranges are copied into the sampler and
 * return early. Keyed records leave the switch for shared code that stores the period and, for
 * each curve, a pointer into the record's own keys.
 */
#include "engine/particles/qzPropertySampler.h"

#include "engine/particles/qzPropertyRecord.h"

qzPropertySampler::qzPropertySampler(const qzPropertyRecord* record) {
    // A null record leaves both forms at kZero, so it samples as 0 and counts as constant.
    if (!record) return;
    const uint32_t type = record->type;
    switch (type) {
    case kProp_ScalarConstant:
        m_scalarForm = kConstant;
        m_low[0] = PropertyFloat(record, 4);
        return;
    case kProp_ScalarRandom:
        m_scalarForm = kRandom;
        m_low[0] = PropertyFloat(record, 4);
        m_high[0] = PropertyFloat(record, 8);
        return;
    case kProp_VectorConstant:
    case kProp_VectorFixed:
        m_vectorForm = kConstant;
        for (uint32_t i = 0; i < 3; ++i) m_low[i] = PropertyFloat(record, 4 + 4 * i);
        return;
    case kProp_VectorRandom:
        m_vectorForm = kRandom;
        for (uint32_t i = 0; i < 3; ++i) {
            m_low[i] = PropertyFloat(record, 4 + 4 * i);
            // Three lows of 4 bytes follow the type word, so the highs start at 4 + 3 * 4 = 16.
            m_high[i] = PropertyFloat(record, 16 + 4 * i);
        }
        return;
    case kProp_ScalarLinear:
    case kProp_ScalarBezier:
        m_scalarForm = kCurves;
        break;
    case kProp_ScalarLinearPair:
    case kProp_ScalarBezierPair:
        m_scalarForm = kCurvePairs;
        break;
    case kProp_VectorLinear:
    case kProp_VectorBezier:
        m_vectorForm = kCurves;
        break;
    case kProp_VectorLinearPair:
    case kProp_VectorBezierPair:
        m_vectorForm = kCurvePairs;
        break;
    default:
        return; // colours and composites sample as zero
    }
    uint32_t counts = 0, keySize = 0;
    PropertyKeyLayout(type, &counts, &keySize);
    m_bezier = keySize == kBezierKeySize;
    m_period = PropertyFloat(record, 4);
    // Pairs interleave: in a vector pair, axis y blends curves 2 and 3.
    for (uint32_t i = 0; i < counts; ++i) m_curves[i].keys = PropertyCurveKeys(record, i, &m_curves[i].count);
}
