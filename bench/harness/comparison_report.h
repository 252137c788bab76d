// The side-by-side table: each program's medians over its runs, the ratio
// of the first program to the second (the baseline), and whether the first
// meets its target.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "session.h"

namespace bench {

struct ProgramRuns {
    std::string name;
    std::vector<SessionResult> starts;    // start-only runs
    std::vector<SessionResult> measured;  // full runs
    std::vector<std::string> failures;
};

// Prints the table. `programs[0]` is judged; `programs[1]`, if present,
// is the baseline the ratios and relative targets refer to. Returns
// whether every target was met.
bool PrintComparison(std::ostream& out, const std::vector<ProgramRuns>& programs, double measureSeconds);

} // namespace bench
