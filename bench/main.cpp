#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/qzBench.h"

namespace {

struct Figure {
    std::string name, numerator, denominator, goal, reference;
    double constantSeconds = 0; // used instead of a denominator benchmark when above 0
};

std::vector<Figure>& Figures() {
    static std::vector<Figure> figures;
    return figures;
}

// Keeps the real time per iteration of every run next to the normal console output.
class CapturingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes: scripts read the figure lines that follow the table.
    CapturingReporter() : ConsoleReporter(OO_Tabular) {}

    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

qzFigureRegistrar::qzFigureRegistrar(const char* name, const char* numerator, const char* denominator,
                                     const char* goal, const char* reference) {
    Figures().push_back({name, numerator, denominator, goal, reference});
}

qzFigureRegistrar::qzFigureRegistrar(const char* name, const char* benchmark, double seconds,
                                     const char* goal, const char* reference) {
    Figures().push_back({name, benchmark, "", goal, reference, seconds});
}

int main(int argc, char** argv) {
    // Large blocks stay in the heap once freed, as in a game that has run a while: otherwise every
    // megabyte-sized allocation is a fresh mapping, and on a virtual machine its page faults outweigh
    // the work measured, on both sides of a figure alike.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const Figure& f : Figures()) {
        if (f.constantSeconds > 0) {
            auto top = reporter.seconds.find(f.numerator);
            if (top == reporter.seconds.end()) continue;
            // Shares of a budget are small: more digits than the ratios of two benchmarks.
            std::printf("figure %s ratio=%.4f goal=%s reference=%s\n", f.name.c_str(),
                        top->second / f.constantSeconds, f.goal.c_str(), f.reference.c_str());
            continue;
        }
        auto top = reporter.seconds.find(f.numerator);
        auto bottom = reporter.seconds.find(f.denominator);
        if (top == reporter.seconds.end() || bottom == reporter.seconds.end() || bottom->second <= 0)
            continue;
        std::printf("figure %s ratio=%.2f goal=%s reference=%s\n", f.name.c_str(),
                    top->second / bottom->second, f.goal.c_str(), f.reference.c_str());
    }
    return 0;
}
