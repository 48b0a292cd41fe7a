#include "tools/corvane/analysis_report.h"

#include <cstdio>

namespace corvane::cli {

namespace {

std::string fixed(std::optional<double> value, int decimals, double scale = 1.0) {
    if (!value)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value * scale);
    return text;
}

std::optional<double> meanOfMid(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b)
        return std::nullopt;
    return (*a + *b) / 2.0;
}

std::string row(const std::string& band, const std::optional<double>& decay, const std::string& measuredAs,
                const std::optional<double>& edt, const std::optional<double>& clarity,
                const std::optional<double>& definition) {
    char line[128];
    std::snprintf(line, sizeof line, "%-10s %-10s %-12s %-8s %-9s %s\n", band.c_str(),
                  fixed(decay, 2).c_str(), measuredAs.c_str(), fixed(edt, 2).c_str(),
                  fixed(clarity, 1).c_str(), fixed(definition, 0, 100.0).c_str());
    return line;
}

std::string measuredAs(int range) {
    return range == 30 ? "T30" : range == 20 ? "T20" : "none";
}

}  // namespace

std::optional<double> midDecayTime(const ResponseAnalysis& analysis) {
    return meanOfMid(analysis.bands[3].decayTime, analysis.bands[4].decayTime);
}

std::string analysisTable(const ResponseAnalysis& analysis) {
    if (analysis.verdict == ResponseVerdict::Silent)
        return "silent: no sample reaches -120 dBFS, there is nothing to measure\n";
    if (analysis.verdict == ResponseVerdict::NoSingleOnset)
        return "not an impulse response (no single onset): loud sounds come back again and again after the "
               "level "
               "has fallen 30 dB, as in speech or music; nothing is measured\n";

    std::string table = "Band (Hz)  Decay (s)  Measured as  EDT (s)  C80 (dB)  D50 (%)\n";
    for (const auto& band : analysis.bands) {
        const std::string name = std::to_string(static_cast<int>(band.centre));
        if (band.silent) {
            table += row(name, {}, "silent", {}, {}, {});
            continue;
        }
        table += row(name, band.decayTime, measuredAs(band.decayRange), band.earlyDecayTime, band.clarity,
                     band.definition);
        if (!band.decayTime) {
            char why[96];
            std::snprintf(why, sizeof why, "  n/a: the decay does not reach -35 dB (range %.0f dB)",
                          band.range);
            table.insert(table.size() - 1, why);
        }
    }

    const auto& low = analysis.bands[3];
    const auto& high = analysis.bands[4];
    const int midRange = std::min(low.decayRange, high.decayRange);
    table += row("Mid", midDecayTime(analysis), measuredAs(midRange),
                 meanOfMid(low.earlyDecayTime, high.earlyDecayTime), meanOfMid(low.clarity, high.clarity),
                 meanOfMid(low.definition, high.definition));
    table += "Mid is the mean of the 500 Hz and 1000 Hz bands.\n";
    return table;
}

}  // namespace corvane::cli
