#pragma once

#include <string>

#include "analysis/response_analysis.h"

namespace corvane::cli {

/// The analysis as a plain text table, one octave band a line and the mid
/// value (500 Hz and 1 kHz) last: units in the header, "n/a" where a figure
/// cannot be given and a "*" after a decay time its octave filter limits;
/// under the table, the reason for every n/a, one band a line. No drawing
/// characters, so that a screen reader reads it row by row. A silent file,
/// or one that is no impulse response, gets one line that says so instead.
std::string analysisTable(const ResponseAnalysis& analysis);

/// The mean of the 500 Hz and 1 kHz T30, when both were measured.
std::optional<double> midDecayTime(const ResponseAnalysis& analysis);

}  // namespace corvane::cli
