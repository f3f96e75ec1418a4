#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Keeps the real time per iteration of every repetition next to the normal console output.
class CapturingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes: scripts read the figure lines that follow the table.
    CapturingReporter() : ConsoleReporter(OO_Tabular) {}

    // Seconds per iteration, one entry per repetition in the order they ran.
    std::map<std::string, std::vector<double>> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            seconds[run.benchmark_name()].push_back(run.real_accumulated_time /
                                                    static_cast<double>(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

struct Spread {
    double median = 0, min = 0, max = 0;
    size_t runs = 0;
};

Spread SpreadOf(std::vector<double> ratios) {
    Spread s;
    if (ratios.empty()) return s;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    s.median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    s.min = ratios.front();
    s.max = ratios.back();
    s.runs = n;
    return s;
}

// Whether ratio meets goal, written "<x", "<=x", ">x" or ">=x"; a goal of another form is never met.
bool MeetsGoal(double ratio, const std::string& goal) {
    size_t op = 0;
    while (op < goal.size() && (goal[op] == '<' || goal[op] == '>' || goal[op] == '=')) ++op;
    const std::string sign = goal.substr(0, op);
    char* end = nullptr;
    const double bound = std::strtod(goal.c_str() + op, &end);
    if (op == goal.size() || *end != '\0') return false;
    if (sign == "<") return ratio < bound;
    if (sign == "<=") return ratio <= bound;
    if (sign == ">") return ratio > bound;
    if (sign == ">=") return ratio >= bound;
    return false;
}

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
    // Each repetition gives one ratio: the n-th run of the numerator over the n-th run of the
    // denominator, which ran close to it in time. The figure is their median; the spread lines,
    // printed first, keep the figure lines together at the end for scripts.
    std::vector<std::pair<const Figure*, Spread>> results;
    for (const Figure& f : Figures()) {
        auto top = reporter.seconds.find(f.numerator);
        if (top == reporter.seconds.end()) continue;
        std::vector<double> ratios;
        if (f.constantSeconds > 0) {
            for (double t : top->second) ratios.push_back(t / f.constantSeconds);
        } else {
            auto bottom = reporter.seconds.find(f.denominator);
            if (bottom == reporter.seconds.end()) continue;
            const size_t n = std::min(top->second.size(), bottom->second.size());
            for (size_t i = 0; i < n; ++i)
                if (bottom->second[i] > 0) ratios.push_back(top->second[i] / bottom->second[i]);
        }
        if (!ratios.empty()) results.emplace_back(&f, SpreadOf(std::move(ratios)));
    }
    for (const auto& [f, s] : results) {
        // Shares of a budget are small: more digits than the ratios of two benchmarks.
        const char* format = f->constantSeconds > 0 ? "spread %s median=%.4f min=%.4f max=%.4f runs=%zu\n"
                                                    : "spread %s median=%.2f min=%.2f max=%.2f runs=%zu\n";
        std::printf(format, f->name.c_str(), s.median, s.min, s.max, s.runs);
    }
    for (const auto& [f, s] : results) {
        const char* format = f->constantSeconds > 0 ? "figure %s ratio=%.4f goal=%s reference=%s\n"
                                                    : "figure %s ratio=%.2f goal=%s reference=%s\n";
        std::printf(format, f->name.c_str(), s.median, f->goal.c_str(), f->reference.c_str());
    }
    // The verdict last, then the misses with their spread, so that a script reads it from the tail.
    std::vector<std::pair<const Figure*, Spread>> misses;
    // Judged on the figure as printed, so a line never reads at goal and is counted a miss.
    for (const auto& [f, s] : results) {
        char printed[32];
        std::snprintf(printed, sizeof printed, f->constantSeconds > 0 ? "%.4f" : "%.2f", s.median);
        if (!MeetsGoal(std::strtod(printed, nullptr), f->goal)) misses.emplace_back(f, s);
    }
    std::printf("%zu of %zu figures at goal\n", results.size() - misses.size(), results.size());
    for (const auto& [f, s] : misses) {
        const char* format = f->constantSeconds > 0 ? "miss %s ratio=%.4f goal=%s min=%.4f max=%.4f\n"
                                                    : "miss %s ratio=%.2f goal=%s min=%.2f max=%.2f\n";
        std::printf(format, f->name.c_str(), s.median, f->goal.c_str(), s.min, s.max);
    }
    return 0;
}
