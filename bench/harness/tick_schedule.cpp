#include "tick_schedule.h"

#include <algorithm>
#include <cmath>

namespace bench {

double Percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(values.size()));
    const std::size_t index = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
    return values[index];
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TickSchedule AnalyseSchedule(const std::vector<Nanoseconds>& changes, Nanoseconds period)
{
    TickSchedule result;
    result.changes = static_cast<int>(changes.size());
    if (changes.empty())
        return result;

    const Nanoseconds t0 = changes.front();
    std::vector<double> ticks, errors, absErrors;
    long long previousTick = -1;
    for (Nanoseconds t : changes) {
        const long long k = std::llround(static_cast<double>(t - t0) / static_cast<double>(period));
        if (k == previousTick) {
            ++result.extra;
            continue;
        }
        result.missed += static_cast<int>(k - previousTick - 1);
        previousTick = k;
        const double error = ToMs(t - t0 - k * period);
        ticks.push_back(static_cast<double>(k));
        errors.push_back(error);
        absErrors.push_back(std::fabs(error));
    }

    result.medianAbsErrorMs = Median(absErrors);
    result.p99AbsErrorMs = Percentile(absErrors, 99);
    result.maxAbsErrorMs = *std::max_element(absErrors.begin(), absErrors.end());

    double sum = 0;
    for (double e : errors)
        sum += e;
    result.meanErrorMs = sum / static_cast<double>(errors.size());

    std::vector<double> slopes;
    slopes.reserve(ticks.size() * (ticks.size() - 1) / 2);
    for (std::size_t i = 0; i < ticks.size(); ++i)
        for (std::size_t j = i + 1; j < ticks.size(); ++j)
            slopes.push_back((errors[j] - errors[i]) / (ticks[j] - ticks[i]));
    result.driftMsPer1000Ticks = Median(std::move(slopes)) * 1000.0;
    return result;
}

} // namespace bench
