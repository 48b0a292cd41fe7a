/*
 * Converts Python values into the core's JsonValue tree and back. fromPython hands the value to
 * convert, which tests its type in a fixed order, recurses into dicts, lists, tuples and anything
 * offering tolist, and counts depth so that deep or self-containing structures stop with a
 * ValueError. Values of any other type become null here; the room reader then refuses them.
 * toPython walks a JsonValue back into None, bool, float, str, list and dict.
 */
#include "python/json_objects.h"

#include <limits>
#include <string>

namespace py = pybind11;

namespace corvane::python {

namespace {

/// A room nests four levels deep; a structure far deeper is no room, or
/// holds itself.
constexpr int kDeepestNesting = 16;

/// A Python integer as a double: one beyond a double's range is infinite,
/// which the reader refuses as not finite.
double integerValue(py::handle value) {
    // PyLong_AsDouble returns -1.0 both for the integer -1 and, with an OverflowError set, for an
    // integer beyond a double's range; only the error check tells the two apart.
    const double number = PyLong_AsDouble(value.ptr());
    if (number == -1.0 && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        // The error is cleared and the sign alone picks the infinity, so 10**400 gives +inf and
        // -10**400 gives -inf.
        return value.cast<py::int_>() > py::int_(0) ? std::numeric_limits<double>::infinity()
                                                    : -std::numeric_limits<double>::infinity();
    }
    return number;
}

JsonValue convert(py::handle value, int depth) {
    // fromPython starts at depth 0 and each dict, list or tolist step adds 1, so the 17th nested
    // level throws; a list that contains itself recurses until it reaches this point.
    if (depth > kDeepestNesting) {
        throw py::value_error("the room nests more than " + std::to_string(kDeepestNesting) + " deep");
    }
    if (value.is_none()) {
        return {};
    }
    // The bool check must come before the int check because Python's bool is a subclass of int;
    // otherwise True would become the number 1.
    if (py::isinstance<py::bool_>(value)) {
        return jsonBoolean(value.cast<bool>());
    }
    if (py::isinstance<py::int_>(value)) {
        return jsonNumber(integerValue(value));
    }
    if (py::isinstance<py::float_>(value)) {
        return jsonNumber(value.cast<double>());
    }
    if (py::isinstance<py::str>(value)) {
        return jsonText(value.cast<std::string>());
    }
    if (py::isinstance<py::dict>(value)) {
        JsonValue object = jsonObject({});
        for (const auto& [name, field] : value.cast<py::dict>()) {
            // Keys of any type pass through str(), so the key 1 and the key "1" both yield the
            // name "1".
            object.add(py::str(name).cast<std::string>(), convert(field, depth + 1));
        }
        return object;
    }
    if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
        JsonValue list = jsonList({});
        for (const auto& item : value) {
            list.items.push_back(convert(item, depth + 1));
        }
        return list;
    }
    // numpy's arrays and scalars give their Python values.
    if (py::hasattr(value, "tolist")) {
        // The converted tolist() result counts one level deeper, so an array uses up one level of
        // the nesting allowance.
        return convert(value.attr("tolist")(), depth + 1);
    }
    return {};
}

}  // namespace

JsonValue fromPython(py::handle value) {
    return convert(value, 0);
}

py::object toPython(const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::Null:
            return py::none();
        case JsonValue::Kind::Boolean:
            return py::bool_(value.boolean);
        case JsonValue::Kind::Number:
            // Every number comes back as a Python float, so an integer 3 round-trips as 3.0.
            return py::float_(value.number);
        case JsonValue::Kind::Text:
            return py::str(value.text);
        case JsonValue::Kind::List: {
            py::list items;
            for (const auto& item : value.items) {
                items.append(toPython(item));
            }
            return items;
        }
        case JsonValue::Kind::Object: {
            py::dict fields;
            for (std::size_t i = 0; i < value.items.size(); ++i) {
                // names and items are read as parallel vectors at the same index; a name that
                // appears again overwrites the earlier entry in the dict.
                fields[py::str(value.names[i])] = toPython(value.items[i]);
            }
            return fields;
        }
    }
    return py::none();
}

}  // namespace corvane::python
