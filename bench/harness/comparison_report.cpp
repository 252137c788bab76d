#include "comparison_report.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace bench {

namespace {

enum class Target { None, RatioAtMost, AtMost, MagnitudeAtMost, Zero };

// "No drift": a schedule reloaded as now + period gains at least one
// wake-up latency per tick, which is 50 us or more here, so 50 ms or more
// per 1000 ticks. The bound is ten times below that, and above what the
// estimate wanders by in a 60 s run of a drift-free program (about 1 ms,
// from the 1 ms rounding of poll() timeouts).
constexpr double kDriftLimitMsPer1000Ticks = 5.0;

struct Row {
    std::string metric;
    std::function<std::optional<double>(const ProgramRuns&)> value;
    Target target = Target::None;
    double limit = 0;
    int decimals = 2;
};

std::optional<double> MedianOf(const std::vector<SessionResult>& runs,
                               const std::function<double(const SessionResult&)>& field)
{
    std::vector<double> values;
    for (const SessionResult& run : runs) {
        if (run.ok())
            values.push_back(field(run));
    }
    if (values.empty())
        return std::nullopt;
    return Median(values);
}

// Start-up figures come from every run: the start-only ones and the full ones.
std::optional<double> StartMedian(const ProgramRuns& p, double SessionResult::*field)
{
    std::vector<SessionResult> all = p.starts;
    all.insert(all.end(), p.measured.begin(), p.measured.end());
    return MedianOf(all, [field](const SessionResult& r) { return r.*field; });
}

std::optional<double> MeasuredMedian(const ProgramRuns& p, const std::function<double(const SessionResult&)>& f)
{
    return MedianOf(p.measured, f);
}

std::optional<double> SumOverMeasured(const ProgramRuns& p, const std::function<double(const SessionResult&)>& f)
{
    if (p.measured.empty())
        return std::nullopt;
    double sum = 0;
    for (const SessionResult& run : p.measured)
        sum += run.ok() ? f(run) : 0;
    return sum;
}

std::vector<Row> Rows()
{
    using R = const SessionResult&;
    return {
        {"exec -> window mapped (ms)", [](const ProgramRuns& p) { return StartMedian(p, &SessionResult::execToMappedMs); },
         Target::RatioAtMost, 1.5},
        {"exec -> first greeting (ms)",
         [](const ProgramRuns& p) { return StartMedian(p, &SessionResult::execToFirstGreetingMs); }},
        {"peak RSS (KiB)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return double(r.peakRssKiB); }); },
         Target::None, 0, 0},
        // PSS depends on how many other processes share the libraries, so
        // it is shown but not judged; private dirty pages are the program's own.
        {"PSS (KiB)", [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return double(r.pssKiB); }); },
         Target::None, 0, 0},
        {"private dirty (KiB)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return double(r.privateDirtyKiB); }); },
         Target::RatioAtMost, 1.5, 0},
        {"CPU per tick (us)", [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.cpuPerTickUs; }); },
         Target::RatioAtMost, 1.3, 1},
        {"CPU before the ticks (ms)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.startupCpuMs; }); }},
        {"wake-ups per second (idle)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.wakeupsPerSecond; }); },
         Target::AtMost, 2.0},
        {"preemptions per second",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.preemptionsPerSecond; }); }},
        {"median |tick error| (ms)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.schedule.medianAbsErrorMs; }); },
         Target::AtMost, 0.5, 3},
        {"p99 |tick error| (ms)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.schedule.p99AbsErrorMs; }); },
         Target::AtMost, 2.0, 3},
        {"max |tick error| (ms)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.schedule.maxAbsErrorMs; }); }, Target::None,
         0, 3},
        {"drift (ms per 1000 ticks)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.schedule.driftMsPer1000Ticks; }); },
         Target::MagnitudeAtMost, kDriftLimitMsPer1000Ticks, 3},
        {"ticks missed + extra (all runs)",
         [](const ProgramRuns& p) {
             return SumOverMeasured(p, [](R r) { return double(r.schedule.missed + r.schedule.extra); });
         },
         Target::Zero, 0, 0},
        {"X server CPU per tick (us)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.serverCpuPerTickUs; }); }, Target::None,
         0, 1},
        {"WM_DELETE_WINDOW -> exit (ms)",
         [](const ProgramRuns& p) { return MeasuredMedian(p, [](R r) { return r.closeToExitMs; }); }},
        {"failed runs (bad exit status, ...)",
         [](const ProgramRuns& p) { return std::optional<double>(double(p.failures.size())); }, Target::Zero, 0, 0},
    };
}

std::string Format(std::optional<double> value, int decimals)
{
    if (!value)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

std::string TargetText(const Row& row)
{
    char text[48];
    switch (row.target) {
    case Target::None: return "";
    case Target::RatioAtMost: std::snprintf(text, sizeof text, "<= %.1fx baseline", row.limit); return text;
    case Target::AtMost: std::snprintf(text, sizeof text, "<= %g", row.limit); return text;
    case Target::MagnitudeAtMost: std::snprintf(text, sizeof text, "|x| <= %g", row.limit); return text;
    case Target::Zero: return "0";
    }
    return "";
}

// Whether the judged program meets the row's target; nothing for rows without one.
std::optional<bool> Met(const Row& row, std::optional<double> value, std::optional<double> ratio)
{
    if (row.target == Target::None)
        return std::nullopt;
    if (!value)
        return false;
    switch (row.target) {
    case Target::RatioAtMost: return ratio ? std::optional<bool>(*ratio <= row.limit) : std::nullopt;
    // Judged at the precision shown: 2.004 wake-ups a second is 2.00.
    case Target::AtMost: return std::round(*value * std::pow(10, row.decimals)) <= row.limit * std::pow(10, row.decimals);
    case Target::MagnitudeAtMost: return std::fabs(*value) <= row.limit;
    case Target::Zero: return *value == 0;
    case Target::None: break;
    }
    return std::nullopt;
}

std::string Padded(const std::string& text, std::size_t width, bool right)
{
    if (text.size() >= width)
        return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

} // namespace

bool PrintComparison(std::ostream& out, const std::vector<ProgramRuns>& programs, double measureSeconds)
{
    const bool withBaseline = programs.size() > 1;
    std::vector<std::vector<std::string>> table;
    table.push_back({"metric", programs[0].name, withBaseline ? programs[1].name : "-", "ratio", "target", "met?"});
    bool allMet = true;
    for (const Row& row : Rows()) {
        const std::optional<double> subject = row.value(programs[0]);
        const std::optional<double> baseline = withBaseline ? row.value(programs[1]) : std::nullopt;
        std::optional<double> ratio;
        // A ratio of signed figures, such as drift, says nothing.
        if (subject && baseline && *subject >= 0 && *baseline > 0)
            ratio = *subject / *baseline;
        const std::optional<bool> met = Met(row, subject, ratio);
        if (met && !*met)
            allMet = false;
        table.push_back({row.metric, Format(subject, row.decimals), Format(baseline, row.decimals),
                         ratio ? Format(ratio, 2) + "x" : "-", TargetText(row), met ? (*met ? "yes" : "NO") : ""});
    }

    std::vector<std::size_t> widths(table[0].size(), 0);
    for (const auto& line : table)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const bool numeric = c >= 1 && c <= 3;
            out << (c ? " | " : "") << Padded(table[r][c], widths[c], numeric && r > 0);
        }
        out << '\n';
        if (r == 0) {
            for (std::size_t c = 0; c < widths.size(); ++c)
                out << (c ? "-|-" : "") << std::string(widths[c], '-');
            out << '\n';
        }
    }
    out << "runs: " << programs[0].measured.size() << " x " << measureSeconds << " s each, "
        << programs[0].starts.size() + programs[0].measured.size() << " starts per program\n";
    if (measureSeconds < 60)
        out << "note: runs shorter than 60 s give a drift estimate that is mostly noise\n";
    for (const ProgramRuns& p : programs)
        for (const std::string& failure : p.failures)
            out << p.name << ": " << failure << '\n';
    return allMet;
}

} // namespace bench
