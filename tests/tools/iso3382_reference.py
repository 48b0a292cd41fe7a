#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""ISO 3382-1 figures of an impulse response, computed with numpy and scipy
alone, as an independent check of 'corvane analyse'.

    iso3382_reference.py RESPONSE.wav

Prints a JSON list, one entry per octave band from 63 Hz to 8 kHz (null for
a band beyond the file's Nyquist frequency), each with t30, t20 and edt in
seconds, c80 in decibels and d50 as a fraction (null where the decay curve
does not get there or nothing comes after 80 ms).

The method, as the standard describes it: the start of the response is the
first sample within 20 dB of the peak; each band is filtered by an octave
band-pass (a third-order Butterworth prototype, scipy's design), run forward;
the squares of all channels are summed; the decay curve is the backward
integral of that energy from the end of the file, plus, for a band still
decaying when the file ends, the energy its decay would still have after
the end (the standard's correction for a truncated integral; the rate is
that of the last fifth of the file, in 10 ms windows). A rendered response
has no noise floor (a steady level more than 120 dB below the band's peak
is rounding): one that has is refused. T30, T20 and EDT come from
least-squares lines through the curve from -5 to -35, -5 to -25 and 0 to
-10 dB; C80 and D50 split the integral at 80 and 50 ms.
"""
import json
import sys
import warnings

import numpy as np
from scipy import signal
from scipy.io import wavfile

CENTRES = [63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0]


def start_of_response(samples):
    magnitude = np.abs(samples)
    loud = np.any(magnitude >= 0.1 * magnitude.max(), axis=1)
    return int(np.argmax(loud))


def decay_time(level, rate, upper, lower):
    reached = np.nonzero(level <= lower)[0]
    if reached.size == 0:
        return None
    first = 0 if upper >= 0.0 else int(np.nonzero(level <= upper)[0][0])
    last = int(reached[0])
    if last <= first:
        return None
    times = np.arange(first, last + 1) / rate
    slope = np.polyfit(times, level[first : last + 1], 1)[0]
    return -60.0 / slope if slope < 0.0 else None


def energy_after_end(energy, rate):
    window = max(1, int(0.01 * rate))
    means = np.array([energy[i : i + window].mean() for i in range(0, energy.size, window)])
    if means[-1] <= means.max() * 1e-20:
        return 0.0
    count = min(means.size, max(3, int(np.ceil(0.2 * means.size))))
    last = np.arange(means.size - count, means.size)
    last = last[means[last] > means.max() * 1e-20]
    if last.size < 2:
        return means[-1] * window
    times = (last + 0.5) * window / rate
    slope, at = np.polyfit(times, 10.0 * np.log10(means[last]), 1)
    if -slope * count * window / rate < 3.0:
        # A steady level 120 dB down is the arithmetic's rounding: the decay is over.
        if means.max() > 1e12 * means[-count:].mean():
            return 0.0
        sys.exit("a band ends in a steady noise floor: not a rendered response")
    per_second = -slope * np.log(10.0) / 10.0
    return 10.0 ** ((at + slope * energy.size / rate) / 10.0) * rate / per_second


def band_figures(samples, rate, start, centre):
    low, high = centre / np.sqrt(2.0), centre * np.sqrt(2.0)
    if high >= rate / 2.0:
        return None
    sections = signal.butter(3, [low, high], btype="bandpass", fs=rate, output="sos")
    filtered = signal.sosfilt(sections, samples, axis=0)
    energy = np.sum(filtered**2, axis=1)[start:]
    after_end = energy_after_end(energy, rate)
    remaining = np.cumsum(energy[::-1])[::-1] + after_end
    total = remaining[0]
    level = 10.0 * np.log10(np.maximum(remaining / total, 1e-300))

    def remaining_after(seconds):
        i = int(round(seconds * rate))
        return remaining[i] if i < remaining.size else after_end

    late = remaining_after(0.08)
    return {
        "centre": centre,
        "t30": decay_time(level, rate, -5.0, -35.0),
        "t20": decay_time(level, rate, -5.0, -25.0),
        "edt": decay_time(level, rate, 0.0, -10.0),
        "c80": 10.0 * np.log10((total - late) / late) if late > 0.0 else None,
        "d50": (total - remaining_after(0.05)) / total,
    }


def main(path):
    # Chunks it does not know (the writer's JUNK) are skipped with a warning.
    warnings.simplefilter("ignore", wavfile.WavFileWarning)
    rate, data = wavfile.read(path)
    samples = np.asarray(data, dtype=np.float64)
    if samples.ndim == 1:
        samples = samples[:, np.newaxis]
    start = start_of_response(samples)
    bands = [band_figures(samples, rate, start, centre) for centre in CENTRES]
    json.dump(bands, sys.stdout)
    sys.stdout.write("\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: iso3382_reference.py RESPONSE.wav")
    main(sys.argv[1])
