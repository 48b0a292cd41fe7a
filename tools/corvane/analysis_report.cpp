/*
 * Turns a response analysis into the plain-text report: one row of decay times, clarity and
 * definition per octave band, a Mid row averaged from the bands at indices 3 and 4, a legend for
 * the "*" and "~" marks when any decay cell carries them, and a list of why each missing figure is
 * missing. Each band becomes a Row of Cells through rowOf, and line formats a Row, so the flags
 * travel with their values into the text. A response whose verdict is not Measured skips the table
 * and gets the single sentence notVerdict builds. midDecayTime reuses the Mid averaging for the
 * T30 column alone.
 */
#include "tools/corvane/analysis_report.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace corvane::cli {

namespace {

/// A figure as printed: its value, or none, and whether the octave filter
/// limits it or the decay curve is no straight line where it was fitted.
struct Cell {
    std::optional<double> value;
    bool filterLimited = false;
    bool curved = false;
};

// Scales and rounds the value, then appends the marks: 0.62 with decimals 0 and scale 100 prints
// "62", and 1.234 at two decimals with both flags set prints "1.23*~"; a missing value prints
// "n/a" whatever its flags.
std::string text(const Cell& cell, int decimals, double scale = 1.0) {
    if (!cell.value)
        return "n/a";
    char number[32];
    std::snprintf(number, sizeof number, "%.*f%s%s", decimals, *cell.value * scale,
                  cell.filterLimited ? "*" : "", cell.curved ? "~" : "");
    return number;
}

// Only decay fits carry the filter and curvature flags; rowOf gives clarity and definition plain
// cells.
Cell decayCell(const DecayFit& fit) {
    return {.value = fit.seconds, .filterLimited = fit.filterLimited, .curved = fit.curved};
}

// Both values are needed: with either missing the result is empty and its flags are dropped too.
// Otherwise the flags join, so 1.2 curved and 1.4 plain give 1.3 curved, printed "1.30~".
Cell meanOfMid(const Cell& a, const Cell& b) {
    if (!a.value || !b.value)
        return {};
    return {.value = (*a.value + *b.value) / 2.0,
            .filterLimited = a.filterLimited || b.filterLimited,
            .curved = a.curved || b.curved};
}

struct Row {
    Cell t30, t20, edt, c80, d50;
};

Row rowOf(const BandAnalysis& band) {
    return {.t30 = decayCell(band.t30),
            .t20 = decayCell(band.t20),
            .edt = decayCell(band.edt),
            .c80 = {.value = band.clarity},
            .d50 = {.value = band.definition}};
}

/// Decay times to the hundredth of a second; those shorter than a tenth to the thousandth.
std::string decayText(const Cell& cell) {
    // 0.085 prints "0.085" and 1.234 prints "1.23"; a missing value falls to two decimals but
    // prints "n/a" anyway.
    return text(cell, cell.value && *cell.value < 0.1 ? 3 : 2);
}

// Pads each cell, left-aligned, to the width of its header column in analysisTable, so the columns
// line up as plain text; D50 is a fraction scaled by 100 to a whole percent.
std::string line(const std::string& name, const Row& row) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%-10s %-8s %-8s %-8s %-9s %s\n", name.c_str(),
                  decayText(row.t30).c_str(), decayText(row.t20).c_str(), decayText(row.edt).c_str(),
                  text(row.c80, 1).c_str(), text(row.d50, 0, 100.0).c_str());
    return buffer;
}

// The cast truncates, so a centre of 31.5 prints as "31 Hz".
std::string bandName(double centre) {
    return std::to_string(static_cast<int>(centre)) + " Hz";
}

struct NamedFit {
    const char* name;
    const DecayFit* fit;
    FitSpan span;
};

/// Why the band's decay times that are missing are missing, in one or two sentences.
std::string missingDecayTimes(const BandAnalysis& band) {
    // The fits are looked at in this order, which sets the order of the names within each joined
    // list.
    const NamedFit fits[] = {{.name = "T30", .fit = &band.t30, .span = kT30Span},
                             {.name = "T20", .fit = &band.t20, .span = kT20Span},
                             {.name = "EDT", .fit = &band.edt, .span = kEarlyDecaySpan}};
    std::string shortNames, needs, unreachedNames, depths, notes;
    // Each failing fit lands in one of three lists by its outcome; a fit with any other outcome
    // adds nothing.
    for (const auto& named : fits) {
        char words[96];
        if (named.fit->outcome == FitOutcome::ShortRange) {
            std::snprintf(words, sizeof words, "%s needs %.0f dB", named.name, named.span.neededRange());
            shortNames += std::string(shortNames.empty() ? "" : ", ") + named.name;
            needs += std::string(needs.empty() ? "" : ", ") + words;
        } else if (named.fit->outcome == FitOutcome::NotReached) {
            std::snprintf(words, sizeof words, "%s is fitted down to %.0f dB", named.name, named.span.lower);
            unreachedNames += std::string(unreachedNames.empty() ? "" : ", ") + named.name;
            depths += std::string(depths.empty() ? "" : ", ") + words;
        } else if (named.fit->outcome == FitOutcome::NoDecay) {
            std::snprintf(words, sizeof words, "%s n/a: the decay curve does not fall from %.0f to %.0f dB",
                          named.name, named.span.upper, named.span.lower);
            notes += std::string(notes.empty() ? "" : "; ") + words;
        }
    }
    // A curve that falls to nothing has no finite range, and then no message below names it.
    const auto reach = std::isfinite(band.range) ? static_cast<int>(std::floor(band.range)) : 0;
    char cause[160];
    // The notes are built back to front: the NotReached sentence goes before the NoDecay ones, and
    // the ShortRange sentence before both. With T30 and T20 both ShortRange and a range of 27.6 dB
    // the note reads "T30, T20 n/a: the band's noise floor is only 27 dB below its peak (T30 needs
    // …, T20 needs …)".
    if (!unreachedNames.empty()) {
        std::snprintf(cause, sizeof cause,
                      "the band's decay curve reaches only -%d dB before the response ends", reach);
        notes = unreachedNames + " n/a: " + cause + " (" + depths + ")" + (notes.empty() ? "" : "; ") + notes;
    }
    if (!shortNames.empty()) {
        std::snprintf(cause, sizeof cause, "the band's noise floor is only %d dB below its peak", reach);
        notes = shortNames + " n/a: " + cause + " (" + needs + ")" + (notes.empty() ? "" : "; ") + notes;
    }
    return notes;
}

std::string missingClarity(const BandAnalysis& band) {
    char note[160];
    // Measured adds no note; the return after the switch covers a value outside the three cases.
    switch (band.clarityOutcome) {
        case ClarityOutcome::Measured:
            return {};
        case ClarityOutcome::NothingLate:
            // The wording depends on whether the band has a noise floor.
            return band.noiseFloor ? "C80 n/a: no sound above the noise floor after 80 ms"
                                   : "C80 n/a: no sound after 80 ms";
        case ClarityOutcome::LateInaudible:
            // lateBelowEarly is negated for printing, so a value of -95 reads "95 dB below".
            std::snprintf(note, sizeof note,
                          "C80 n/a: the sound after 80 ms is %.0f dB below the sound before it, more than "
                          "%.0f dB: inaudible",
                          -band.lateBelowEarly, kInaudibleBelowDb);
            return note;
    }
    return {};
}

// Silent and NoSingleOnset have fixed sentences; any other verdict that reaches here is explained
// by the onset decay figures.
std::string notVerdict(const ResponseAnalysis& analysis) {
    if (analysis.verdict == ResponseVerdict::Silent)
        return "silent: no sample reaches -120 dBFS, there is nothing to measure\n";
    if (analysis.verdict == ResponseVerdict::NoSingleOnset)
        return "not an impulse response (no single onset): loud sounds come back again and again after the "
               "level has fallen 30 dB, as in speech or music; nothing is measured\n";
    char buffer[400];
    const auto& decay = analysis.onsetDecay;
    // More than one loud return picks the repeated-sound message; otherwise the message compares
    // the first two 10 dB steps of the decay.
    if (decay.loudReturns > 1)
        std::snprintf(
            buffer, sizeof buffer,
            "not an impulse response (no decay): sounds within 10 dB of the loudest come back %d times "
            "(in 50 ms) after the level has fallen 20 dB, as in music; nothing is measured\n",
            decay.loudReturns);
    else
        std::snprintf(
            buffer, sizeof buffer,
            "not an impulse response (no decay): its sound holds on before it dies away, as music through "
            "a reverb does (its decay curve takes %.1f s to fall its first 10 dB and %.1f s its next 10; "
            "a response's first 10 dB go about as fast as its next, or faster); nothing is measured\n",
            decay.firstTenDb, decay.nextTenDb);
    return buffer;
}

}  // namespace

// Same averaging as the Mid row, so it is empty unless both T30 fits gave a value.
std::optional<double> midDecayTime(const ResponseAnalysis& analysis) {
    return meanOfMid(decayCell(analysis.bands[3].t30), decayCell(analysis.bands[4].t30)).value;
}

std::string analysisTable(const ResponseAnalysis& analysis) {
    if (analysis.verdict != ResponseVerdict::Measured)
        return notVerdict(analysis);

    std::string table = "Band (Hz)  T30 (s)  T20 (s)  EDT (s)  C80 (dB)  D50 (%)\n";
    std::vector<std::string> notes;
    bool anyLimited = false;
    bool anyCurved = false;
    // Every band gets a row, even one that is silent or beyond the bandwidth; such a band shows
    // n/a in its cells and gets a single note instead of per-figure reasons.
    for (const auto& band : analysis.bands) {
        const Row row = rowOf(band);
        table += line(std::to_string(static_cast<int>(band.centre)), row);
        // Only the three decay columns carry flags; each legend below prints once if any band set
        // its flag.
        anyLimited = anyLimited || row.t30.filterLimited || row.t20.filterLimited || row.edt.filterLimited;
        anyCurved = anyCurved || row.t30.curved || row.t20.curved || row.edt.curved;
        // Out of bandwidth is checked before silence, and either one skips the decay and clarity
        // notes for the band.
        if (band.beyondBandwidth) {
            notes.push_back(bandName(band.centre) +
                            ": n/a: the band reaches beyond what a file at this rate holds");
            continue;
        }
        if (band.silent) {
            notes.push_back(bandName(band.centre) + ": silent: nothing in the band reaches -120 dBFS");
            continue;
        }
        // Within a band the decay note comes before the clarity note.
        for (const auto& note : {missingDecayTimes(band), missingClarity(band)})
            if (!note.empty())
                notes.push_back(bandName(band.centre) + ": " + note);
    }

    // Indices 3 and 4 are the bands the table names as 500 Hz and 1000 Hz; each Mid cell is empty
    // unless both bands have that figure.
    const Row low = rowOf(analysis.bands[3]);
    const Row high = rowOf(analysis.bands[4]);
    table += line("Mid", {.t30 = meanOfMid(low.t30, high.t30),
                          .t20 = meanOfMid(low.t20, high.t20),
                          .edt = meanOfMid(low.edt, high.edt),
                          .c80 = meanOfMid(low.c80, high.c80),
                          .d50 = meanOfMid(low.d50, high.d50)});
    table += "Mid is the mean of the 500 Hz and 1000 Hz bands.\n";
    if (anyLimited)
        table +=
            "* Shorter than the band's octave filter can follow (its bandwidth in Hz times the time is below "
            "16): the filter's own ringing is in the figure, and the room's decay is as long or shorter.\n";
    if (anyCurved)
        table +=
            "~ The decay curve is not straight between the fit's ends (ISO 3382-2's non-linearity is above "
            "10 per mille): a staircase of echoes, or two slopes; the time is a line through it.\n";
    // The heading appears only when some band has a note.
    if (!notes.empty()) {
        table += "Not measured:\n";
        for (const auto& note : notes)
            table += "  " + note + "\n";
    }
    return table;
}

}  // namespace corvane::cli
