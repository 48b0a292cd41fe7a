#pragma once

#include <pybind11/pybind11.h>

#include "pipeline/json_value.h"

namespace corvane::python {

/// A Python value as the core's room reader takes it: dictionaries as
/// objects (keys as texts), lists and tuples as lists, numpy arrays and
/// scalars as their Python values, None, True and False, numbers and texts
/// as JSON has them. Anything else becomes null, which every field refuses
/// with its path. Raises ValueError when it nests deeper than a room can.
JsonValue fromPython(pybind11::handle value);

/// The core's value as Python's: dictionaries in the fields' order.
pybind11::object toPython(const JsonValue& value);

}  // namespace corvane::python
