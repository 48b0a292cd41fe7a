/*
 * Turns the pre-delay settings into milliseconds; sync entries below 1 mean the free time, and
 * entries past the table give 0.
 */
#include "plugin/pre_delay.h"

#include <algorithm>

#include "parameters/layout.h"
#include "parameters/signal_limits.h"

namespace corvane {

float preDelayMilliseconds(int syncEntry, float freeMs, float tempo) {
    if (syncEntry < 1)
        return freeMs;
    if (syncEntry >= static_cast<int>(NoteValueTable.size()))
        return 0.0f;
    const double beatsPerMinute = tempo > 0.0f ? static_cast<double>(tempo) : 120.0;
    // One beat at 100 bpm gives 1 × 60000 / 100 = 600 ms, before the clamp.
    const double ms = NoteValueTable[static_cast<std::size_t>(syncEntry)].beats * 60000.0 / beatsPerMinute;
    return static_cast<float>(std::min(ms, static_cast<double>(maxPreDelayMs)));
}

}  // namespace corvane
