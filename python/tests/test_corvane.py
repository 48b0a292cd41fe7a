# SPDX-License-Identifier: AGPL-3.0-or-later
"""The Python module against the corvane tool: the same catalogue, the same
room files and errors, the same renders bit for bit."""

import concurrent.futures
import copy
import json
import os
import struct
import subprocess

import numpy as np
import pytest

import corvane

TOOL = os.environ.get("CORVANE_TOOL")
needs_tool = pytest.mark.skipif(not TOOL, reason="the corvane tool is not built (CORVANE_TOOL)")


def run_tool(*arguments, folder):
    return subprocess.run([TOOL, *arguments], cwd=folder, capture_output=True, text=True, check=False)


def read_float_wav(path):
    """The samples of a 32-bit float WAV file, channels by samples."""
    data = path.read_bytes()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    at, channels, bits, samples = 12, None, None, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b"fmt ":
            channels, bits = struct.unpack("<H", body[2:4])[0], struct.unpack("<H", body[14:16])[0]
        elif kind == b"data":
            samples = np.frombuffer(body, dtype="<f4")
        at += 8 + size + (size & 1)
    assert bits == 32
    return samples.reshape(-1, channels).T


@needs_tool
def test_spaces_are_the_tools_catalogue(tmp_path):
    listed = json.loads(run_tool("spaces", "--json", folder=tmp_path).stdout)
    spaces = corvane.spaces()
    assert len(spaces) == len(listed) == 190
    for ours, theirs in zip(spaces, listed):
        assert {k: ours[k] for k in ("index", "name", "category", "dimensions")} == \
            {k: theirs[k] for k in ("index", "name", "category", "dimensions")}
        # The tool writes 15 significant digits.
        assert ours["decay"] == pytest.approx(theirs["decay"], rel=1e-13)
        assert ours["decay_mid"] == pytest.approx(theirs["decay_mid"], rel=1e-13)


@needs_tool
@pytest.mark.parametrize("space", ["Concert hall", "Cathedral", "Telephone earpiece"])
def test_a_room_is_the_tools_room_file_and_round_trips(space, tmp_path):
    hall = corvane.room(space)
    assert run_tool("room", "--from", space, "-o", "tool.json", folder=tmp_path).returncode == 0
    assert json.loads((tmp_path / "tool.json").read_text()) == hall
    corvane.check_room(hall)
    (tmp_path / "ours.json").write_text(json.dumps(hall, indent=2))
    assert corvane.load_room(tmp_path / "ours.json") == hall
    # Index and name, in any case, pick the same space.
    index = next(s["index"] for s in corvane.spaces() if s["name"] == space)
    assert corvane.room(index) == corvane.room(space.upper()) == hall


@needs_tool
@pytest.mark.parametrize("space, mode, rate", [("Bedroom", "speakers", 16000), ("Concert hall", "binaural", 8000)])
def test_a_render_is_the_tools_bit_for_bit(space, mode, rate, tmp_path):
    room = corvane.room(space, rate=rate)
    room["rendering"]["listening_mode"] = mode
    room["listener"]["facing"] = 30.0
    (tmp_path / "room.json").write_text(json.dumps(room))
    run = run_tool("render", "--room", "room.json", "-o", "out.wav", folder=tmp_path)
    assert run.returncode == 0, run.stderr
    rendered = corvane.render(room)
    assert rendered.dtype == np.float32 and rendered.shape[0] == 2
    assert np.array_equal(rendered, read_float_wav(tmp_path / "out.wav"))
    # A rate given to render() is the room's own rate.
    room["rendering"]["sample_rate"] = 48000
    assert np.array_equal(corvane.render(room, rate=rate), rendered)


def _set(room, path, value):
    *parents, last = path
    for key in parents:
        room = room[key]
    room[last] = value


def _remove(room, path):
    *parents, last = path
    for key in parents:
        room = room[key]
    del room[last]


BAD_ROOMS = [
    (["faces", "ceiling", "material"], "carpet_on_padd",
     "faces.ceiling.material: unknown material 'carpet_on_padd' (did you mean 'carpet_on_pad'?)"),
    (["faces", "ceiling"], {"absorption": [0.1] * 7},
     "faces.ceiling.absorption: holds 7 values; it takes 8"),
    (["extra_surfaces"], [{"absorption": [0.1, 0.1, 0.1, "0.1", 0.1, 0.1, 0.1, 0.1], "area": 3}],
     "extra_surfaces[0].absorption[3]: must be a number"),
    (["dimensions", "width"], 501, "dimensions.width: 501 m is outside 0.1 to 500 m"),
    (["scattering"], True, "scattering: must be a number"),
    (["listener"], {"position": {"x": 4.5, "y": 1, "z": 1}, "facing": 0},
     "listener.position: outside the room (x = 4.5 m, width 4 m)"),
    (["charcter"], 0, "charcter: unknown field 'charcter' (did you mean 'character'?)"),
    (["rendering", "listening_mode"], "surround", "rendering.listening_mode: must be \"speakers\" or \"binaural\""),
]


@pytest.mark.parametrize("path, value, message", BAD_ROOMS, ids=[m.split(":")[0] for _, _, m in BAD_ROOMS])
def test_a_bad_room_names_the_fields_path_as_the_tool_does(path, value, message, tmp_path):
    room = corvane.room("Bedroom")
    _set(room, path, value)
    with pytest.raises(ValueError) as raised:
        corvane.check_room(room)
    assert str(raised.value).startswith(message)
    with pytest.raises(ValueError, match="^bad.json: "):
        (tmp_path / "bad.json").write_text(json.dumps(room))
        corvane.load_room(tmp_path / "bad.json")
    if TOOL:
        run = run_tool("room", "bad.json", folder=tmp_path)
        assert run.returncode == 1 and f"bad.json: {raised.value}" in run.stderr + run.stdout


def test_what_is_no_room_is_refused():
    room = corvane.room("Bedroom")
    _remove(room, ["character"])
    with pytest.raises(ValueError, match="^character: missing$"):
        corvane.render(room)
    with pytest.raises(TypeError):
        corvane.check_room("Bedroom")
    with pytest.raises(ValueError, match="did you mean 'Bedroom'"):
        corvane.room("Bedrom")
    with pytest.raises(ValueError, match="^rate: 4000 Hz is outside 8000 to 192000 Hz$"):
        corvane.render(corvane.room("Bedroom"), rate=4000)
    looped = {}
    looped["self"] = looped
    with pytest.raises(ValueError, match="nests more than"):
        corvane.check_room(looped)


def test_a_file_nested_beyond_any_room_is_refused(tmp_path):
    (tmp_path / "deep.json").write_text("[" * 100_000 + "]" * 100_000)
    with pytest.raises(ValueError, match="^deep.json: nested too deeply"):
        corvane.load_room(tmp_path / "deep.json")


def test_threads_render_what_one_thread_renders():
    rooms = [corvane.room(space, rate=16000) for space in ("Bedroom", "Kitchen", "Tiled bathroom", "Car interior")]
    alone = [corvane.render(room) for room in rooms]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        together = list(pool.map(corvane.render, rooms + rooms))
    for ours, theirs in zip(together, alone + alone):
        assert np.array_equal(ours, theirs)


def test_analyse_measures_every_band():
    room = corvane.room("Concert hall", rate=24000)
    figures = corvane.analyse(corvane.render(room), rate=24000)
    assert figures["verdict"] == "measured"
    assert list(figures["bands"]) == [63, 125, 250, 500, 1000, 2000, 4000, 8000]
    # A finished response starts at its direct sound.
    assert figures["onset"] < 0.005
    assert np.isfinite(figures["direct_to_reverberant"])
    modelled = next(s for s in corvane.spaces() if s["name"] == "Concert hall")["decay"]
    for centre in (500, 1000, 2000):
        band = figures["bands"][centre]
        assert band["t30"] == pytest.approx(modelled[str(centre)], rel=0.25)
        assert band["c80"] is not None and 0.0 < band["d50"] < 1.0
    # One channel of samples is a response too; silence is measured as silence.
    assert corvane.analyse(np.zeros(4800), 48000)["verdict"] == "silent"
