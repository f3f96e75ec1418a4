// Benchmarks print figures: the ratio of two benchmarks' real times per iteration, measured in the
// same run, ratio = time(numerator) / time(denominator); or the ratio of one benchmark's time per
// iteration to a fixed time, ratio = time(benchmark) / seconds (a budget such as one frame).
#pragma once

#include <benchmark/benchmark.h>

struct qzFigureRegistrar {
    qzFigureRegistrar(const char* name, const char* numerator, const char* denominator, const char* goal,
                      const char* reference);
    qzFigureRegistrar(const char* name, const char* benchmark, double seconds, const char* goal,
                      const char* reference);
};

// QZ_FIGURE(lzBlock, "lz-block-vs-memcpy", "Memcpy16M", "LzBlock16M", ">=0.30", "memcpy")
#define QZ_FIGURE(id, name, numerator, denominator, goal, reference)                                      \
    static qzFigureRegistrar qzFigure_##id(name, numerator, denominator, goal, reference)

// QZ_FIGURE_CONST(frame, "empty-frame-share", "EmptyFrame", 1.0 / 60, "<0.01", "1/60 s frame budget")
#define QZ_FIGURE_CONST(id, name, benchmark, seconds, goal, reference)                                    \
    static qzFigureRegistrar qzFigure_##id(name, benchmark, static_cast<double>(seconds), goal, reference)
