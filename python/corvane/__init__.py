# SPDX-License-Identifier: AGPL-3.0-or-later
"""Corvane's physically modelled rooms in Python.

The same core the plug-in and the corvane tool render with: image sources
with octave-band materials, an Eyring tail and a modal low end, rendered
deterministically.

    import corvane
    hall = corvane.room("Concert hall")       # a dict in the room file's schema
    hall["rendering"]["sample_rate"] = 16000
    response = corvane.render(hall)          # float32, channels by samples
    figures = corvane.analyse(response, 16000)

spaces() lists the catalogue; room() gives a space as a room to edit;
load_room() reads a room file; check_room() checks a room; render() renders
one (bit for bit as 'corvane render --room' does); analyse() measures a
response as 'corvane analyse' does.
"""

import json
import os

from ._corvane import analyse, check_room, render, room, spaces

__all__ = ["analyse", "check_room", "load_room", "render", "room", "spaces"]

# A room file is a few kilobytes; the tool refuses one larger than this too.
_LARGEST_ROOM_FILE = 1 << 20


def load_room(path):
    """Reads a room file (JSON, as 'corvane room --from' writes) and checks it.

    Returns the room as a dict. Raises ValueError prefixed with the file's
    name, as the tool words it: "room.json: faces.floor.material: unknown
    material ..." for a bad field, "room.json:3:5: syntax error: ..." for bad
    JSON; OSError when the file cannot be read.
    """
    name = os.path.basename(os.fspath(path))
    with open(path, "rb") as file:
        data = file.read(_LARGEST_ROOM_FILE + 1)
    if len(data) > _LARGEST_ROOM_FILE:
        raise ValueError(f"{name}: larger than 1 MB; a room file is a few KB")
    try:
        document = json.loads(data)
    except json.JSONDecodeError as error:
        raise ValueError(f"{name}:{error.lineno}:{error.colno}: syntax error: {error.msg}") from None
    except UnicodeDecodeError:
        raise ValueError(f"{name}: not a text file in UTF-8 or UTF-16") from None
    except RecursionError:
        raise ValueError(f"{name}: nested too deeply; a room nests four levels") from None
    if not isinstance(document, dict):
        raise ValueError(f"{name}: the file: must be an object {{ ... }}")
    try:
        check_room(document)
    except ValueError as error:
        raise ValueError(f"{name}: {error}") from None
    return document
