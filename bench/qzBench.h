// Benchmarks print figures: the ratio of two benchmarks' real times per iteration, measured in the
// same run. ratio = time(numerator) / time(denominator).
#pragma once

#include <benchmark/benchmark.h>

struct qzFigureRegistrar {
    qzFigureRegistrar(const char* name, const char* numerator, const char* denominator, const char* goal,
                      const char* reference);
};

// QZ_FIGURE(lzBlock, "lz-block-vs-memcpy", "Memcpy16M", "LzBlock16M", ">=0.30", "memcpy")
#define QZ_FIGURE(id, name, numerator, denominator, goal, reference)                                      \
    static qzFigureRegistrar qzFigure_##id(name, numerator, denominator, goal, reference)
