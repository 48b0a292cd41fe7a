#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

/// A value of a JSON document, apart from how it was spelt: what the room
/// description is read from and written as. The tool turns its JSON
/// reader's values into these and back, the Python module a dictionary's, so
/// that both read and write rooms through one reader and one writer.
struct JsonValue {
    enum class Kind { Null, Boolean, Number, Text, List, Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    std::string text{};
    /// The items of a list, or the values of an object's fields.
    std::vector<JsonValue> items{};
    /// The names of an object's fields in their order, one per item.
    std::vector<std::string> names{};

    /// The value of an object's field; none when it has no such field.
    const JsonValue* field(std::string_view name) const;

    /// Adds a field at the end of an object.
    void add(std::string name, JsonValue value);
};

JsonValue jsonBoolean(bool value);
JsonValue jsonNumber(double value);
JsonValue jsonText(std::string value);
JsonValue jsonList(std::vector<JsonValue> items);
/// An object with these fields in this order.
JsonValue jsonObject(std::initializer_list<std::pair<const char*, JsonValue>> fields);

}  // namespace corvane
