#!/usr/bin/env python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Responses per second the Python module renders, on one thread and on
several, for the set-up dataset builders time room simulators with: a
3 by 4 by 2.5 m room, every face of one absorption chosen for a decay time
(Eyring) from 0.1 to 2.1 s, at 16 kHz and at 48 kHz.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/render_rate.py [--threads N] [--seconds S]
"""

import argparse
import concurrent.futures
import math
import os
import time

import corvane

WIDTH, LENGTH, HEIGHT = 3.0, 4.0, 2.5
DECAY_TIMES = [0.1, 0.3, 0.5, 0.7, 0.9, 1.1, 1.3, 1.5, 1.7, 1.9, 2.1]
RATES = [16000, 48000]


def absorption_for(decay_time):
    """The absorption coefficient of every face that gives the decay time by Eyring's formula."""
    volume = WIDTH * LENGTH * HEIGHT
    surface = 2.0 * (WIDTH * LENGTH + WIDTH * HEIGHT + LENGTH * HEIGHT)
    return 1.0 - math.exp(-0.161 * volume / (surface * decay_time))


def shoebox(decay_time, rate):
    room = corvane.room("Bedroom", rate=rate)
    room["name"] = f"Shoebox, {decay_time} s"
    room["dimensions"] = {"width": WIDTH, "length": LENGTH, "height": HEIGHT}
    alpha = min(1.0, absorption_for(decay_time))
    room["faces"] = {face: {"absorption": [alpha] * 8} for face in room["faces"]}
    room["extra_surfaces"] = []
    room["scattering"] = 0.3
    room["source"] = {"position": {"x": 1.0, "y": 1.0, "z": 1.5}, "directivity": 0.0, "aim": "listener"}
    room["listener"] = {"position": {"x": 2.0, "y": 3.0, "z": 1.2}, "facing": 0.0}
    return room


def rate_of(room, threads, seconds):
    """Responses per second over at least the given wall time."""
    corvane.render(room)
    done, start = 0, time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=threads) as pool:
        while time.perf_counter() - start < seconds:
            list(pool.map(corvane.render, [room] * (threads * 2)))
            done += threads * 2
    return done / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--seconds", type=float, default=2.0)
    arguments = parser.parse_args()
    print(f"{'rate':>6} {'T60 s':>6} {'one thread /s':>14} {arguments.threads} threads /s {'gain':>6}")
    for rate in RATES:
        for decay_time in DECAY_TIMES:
            room = shoebox(decay_time, rate)
            one = rate_of(room, 1, arguments.seconds)
            many = rate_of(room, arguments.threads, arguments.seconds)
            print(f"{rate:>6} {decay_time:>6.1f} {one:>14.1f} {many:>12.1f} {many / one:>6.2f}", flush=True)


if __name__ == "__main__":
    main()
