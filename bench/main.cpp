#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <regex>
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
    // Under --doubled, the second run of each measured benchmark in a round.
    std::map<std::string, std::vector<double>> again;
    bool secondRun = false;

    // Run one benchmark at a time, the context is printed once, with room for the longest name.
    bool ReportContext(const Context& context) override {
        if (m_contextShown) return true;
        m_contextShown = true;
        Context wide = context;
        wide.name_field_width = std::max<size_t>(context.name_field_width, 72);
        return ConsoleReporter::ReportContext(wide);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            (secondRun ? again : seconds)[run.benchmark_name()].push_back(
                run.real_accumulated_time / static_cast<double>(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    bool m_contextShown = false;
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

// The side of a figure whose slowing should miss its goal: the numerator under a goal of "<" (a larger
// ratio is worse), the denominator under ">".
bool NumeratorMeasured(const Figure& f) {
    return f.constantSeconds > 0 || f.goal.empty() || f.goal[0] != '>';
}

const std::string& MeasuredSide(const Figure& f) {
    return NumeratorMeasured(f) ? f.numerator : f.denominator;
}

// Whether a ratio, as printed for its figure, meets goal.
bool Printed(const Figure& f, double ratio, const std::string& goal) {
    char printed[32];
    std::snprintf(printed, sizeof printed, f.constantSeconds > 0 ? "%.3g" : "%.2f", ratio);
    return MeetsGoal(std::strtod(printed, nullptr), goal);
}

using Times = std::map<std::string, std::vector<double>>;

// A figure's ratio in each round or repetition: the n-th run of the numerator over the n-th run of the
// denominator. With again, the measured side's n-th time is its two runs' times added.
std::vector<double> Ratios(const Figure& f, const Times& seconds, const Times* again) {
    std::vector<double> ratios;
    auto side = [&](const std::string& name, bool measured) {
        std::vector<double> t;
        auto first = seconds.find(name);
        if (first == seconds.end()) return t;
        t = first->second;
        if (!again || !measured) return t;
        auto second = again->find(name);
        if (second == again->end()) return std::vector<double>{};
        t.resize(std::min(t.size(), second->second.size()));
        for (size_t i = 0; i < t.size(); ++i) t[i] += second->second[i];
        return t;
    };
    const std::vector<double> top = side(f.numerator, NumeratorMeasured(f));
    if (f.constantSeconds > 0) {
        for (double t : top) ratios.push_back(t / f.constantSeconds);
        return ratios;
    }
    const std::vector<double> bottom = side(f.denominator, !NumeratorMeasured(f));
    const size_t n = std::min(top.size(), bottom.size());
    for (size_t i = 0; i < n; ++i)
        if (bottom[i] > 0) ratios.push_back(top[i] / bottom[i]);
    return ratios;
}

// A benchmark name as a filter that matches only it.
std::string ExactFilter(const std::string& name) {
    std::string out = "^";
    for (char c : name) {
        if (std::strchr(".[]{}()\\*+?|^$", c)) out += '\\';
        out += c;
    }
    return out + "$";
}

// The benchmarks of the figures, in groups: the benchmarks of a figure, joined with those of every
// figure that shares one of them.
std::vector<std::vector<std::string>> FigureGroups() {
    std::vector<std::vector<std::string>> groups;
    for (const Figure& f : Figures()) {
        std::vector<std::string> members{f.numerator};
        if (f.constantSeconds <= 0) members.push_back(f.denominator);
        std::vector<std::string> joined;
        for (auto g = groups.begin(); g != groups.end();) {
            const bool shares = std::any_of(members.begin(), members.end(), [&](const std::string& m) {
                return std::find(g->begin(), g->end(), m) != g->end();
            });
            if (!shares) {
                ++g;
                continue;
            }
            joined.insert(joined.end(), g->begin(), g->end());
            g = groups.erase(g);
        }
        for (const std::string& m : members)
            if (std::find(joined.begin(), joined.end(), m) == joined.end()) joined.push_back(m);
        groups.push_back(std::move(joined));
    }
    return groups;
}

// Each round runs every figure's benchmarks once, a figure's back to back in a random order, the
// figures in a random order: the n-th ratio of a figure compares two runs made seconds apart, so a spell
// of load on the machine falls on both sides of it or on neither, and the rounds spread such spells over
// the figures. Benchmarks of no figure run once each round too, when no filter is given. When doubled,
// each figure's measured benchmark runs a second time right after its first, the two runs' times adding
// up to one run doing its work twice.
void RunInRounds(CapturingReporter& reporter, int rounds, bool doubled) {
    const std::string filter = benchmark::GetBenchmarkFilter();
    const bool everything = filter.empty() || filter == "all" || filter == ".";
    const std::regex pattern(everything ? "." : filter, std::regex::extended);
    std::vector<std::vector<std::string>> groups;
    std::string all;
    for (std::vector<std::string>& group : FigureGroups()) {
        for (const std::string& name : group) {
            if (!all.empty()) all += '|';
            all += ExactFilter(name);
        }
        // A filter may name a benchmark or a figure, as the figure lines print it.
        const auto inGroup = [&](const std::string& name) {
            return std::find(group.begin(), group.end(), name) != group.end();
        };
        const bool named =
            std::any_of(group.begin(), group.end(),
                        [&](const std::string& name) { return std::regex_search(name, pattern); }) ||
            std::any_of(Figures().begin(), Figures().end(), [&](const Figure& f) {
                return inGroup(f.numerator) && std::regex_search(f.name, pattern);
            });
        if (named) groups.push_back(std::move(group));
    }
    std::mt19937 random{std::random_device{}()};
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(groups.begin(), groups.end(), random);
        for (std::vector<std::string>& group : groups) {
            std::shuffle(group.begin(), group.end(), random);
            for (const std::string& name : group) {
                benchmark::RunSpecifiedBenchmarks(&reporter, ExactFilter(name));
                const bool measured = std::any_of(Figures().begin(), Figures().end(),
                                                  [&](const Figure& f) { return MeasuredSide(f) == name; });
                if (!doubled || !measured) continue;
                reporter.secondRun = true;
                benchmark::RunSpecifiedBenchmarks(&reporter, ExactFilter(name));
                reporter.secondRun = false;
            }
        }
        if (everything && !all.empty()) benchmark::RunSpecifiedBenchmarks(&reporter, "-" + all);
    }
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
    // --rounds=N: N rounds of single runs (above) in place of the library's repetitions.
    // --doubled (with rounds): each figure also printed with its measured side doing its work twice.
    int rounds = 0;
    bool doubled = false;
    for (int i = 1; i < argc;) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::atoi(argv[i] + 9);
        else if (std::strcmp(argv[i], "--doubled") == 0)
            doubled = true;
        else {
            ++i;
            continue;
        }
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
    }
    if (doubled && rounds <= 0) {
        std::fprintf(stderr, "--doubled needs --rounds=N\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CapturingReporter reporter;
    if (rounds > 0)
        RunInRounds(reporter, rounds, doubled);
    else
        benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Each round or repetition gives one ratio: the n-th run of the numerator over the n-th run of the
    // denominator. The figure is their median; the spread lines, printed first, keep the figure lines
    // together at the end for scripts.
    std::vector<std::pair<const Figure*, Spread>> results;
    // Under --doubled: each figure's spread with its measured side doubled, and how many rounds still met
    // the goal.
    struct Doubled {
        const Figure* figure;
        Spread spread;
        size_t rounds = 0, met = 0;
    };
    std::vector<Doubled> doubledResults;
    for (const Figure& f : Figures()) {
        std::vector<double> ratios = Ratios(f, reporter.seconds, nullptr);
        if (ratios.empty()) continue;
        results.emplace_back(&f, SpreadOf(ratios));
        if (!doubled) continue;
        std::vector<double> twice = Ratios(f, reporter.seconds, &reporter.again);
        Doubled d{&f, SpreadOf(twice), twice.size(), 0};
        for (double r : twice) d.met += Printed(f, r, f.goal) ? 1 : 0;
        doubledResults.push_back(d);
    }
    for (const auto& [f, s] : results) {
        // Shares of a budget are small: three significant digits rather than two decimals.
        const char* format = f->constantSeconds > 0 ? "spread %s median=%.3g min=%.3g max=%.3g runs=%zu\n"
                                                    : "spread %s median=%.2f min=%.2f max=%.2f runs=%zu\n";
        std::printf(format, f->name.c_str(), s.median, s.min, s.max, s.runs);
    }
    // The doubled figures before the figure lines, so the verdict stays at the tail.
    size_t caught = 0;
    for (const Doubled& d : doubledResults) {
        const Figure* f = d.figure;
        const bool missedEveryRound = d.rounds > 0 && d.met == 0;
        caught += missedEveryRound ? 1 : 0;
        const char* format = f->constantSeconds > 0
                                 ? "doubled %s ratio=%.3g min=%.3g max=%.3g goal=%s met-in=%zu/%zu %s\n"
                                 : "doubled %s ratio=%.2f min=%.2f max=%.2f goal=%s met-in=%zu/%zu %s\n";
        std::printf(format, f->name.c_str(), d.spread.median, d.spread.min, d.spread.max, f->goal.c_str(),
                    d.met, d.rounds, missedEveryRound ? "missed in every round" : "MET IN SOME ROUND");
    }
    if (doubled)
        std::printf("%zu of %zu doubled figures missed their goal in every round\n", caught,
                    doubledResults.size());
    for (const auto& [f, s] : results) {
        const char* format = f->constantSeconds > 0 ? "figure %s ratio=%.3g goal=%s reference=%s\n"
                                                    : "figure %s ratio=%.2f goal=%s reference=%s\n";
        std::printf(format, f->name.c_str(), s.median, f->goal.c_str(), f->reference.c_str());
    }
    // The verdict last, then the misses with their spread, so that a script reads it from the tail.
    std::vector<std::pair<const Figure*, Spread>> misses;
    // Judged on the figure as printed, so a line never reads at goal and is counted a miss.
    for (const auto& [f, s] : results) {
        if (!Printed(*f, s.median, f->goal)) misses.emplace_back(f, s);
    }
    std::printf("%zu of %zu figures at goal\n", results.size() - misses.size(), results.size());
    for (const auto& [f, s] : misses) {
        const char* format = f->constantSeconds > 0 ? "miss %s ratio=%.3g goal=%s min=%.3g max=%.3g\n"
                                                    : "miss %s ratio=%.2f goal=%s min=%.2f max=%.2f\n";
        std::printf(format, f->name.c_str(), s.median, f->goal.c_str(), s.min, s.max);
    }
    return 0;
}
