/*
 * Holds JSON values with an object's fields kept as parallel name and item vectors in their
 * insertion order, plus one builder per kind of value.
 */
#include "pipeline/json_value.h"

#include <algorithm>

namespace corvane {

const JsonValue* JsonValue::field(std::string_view name) const {
    // A linear search that returns the first field with this name, so a duplicate name added later
    // is never found.
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? nullptr : &items[static_cast<std::size_t>(found - names.begin())];
}

void JsonValue::add(std::string name, JsonValue value) {
    names.push_back(std::move(name));
    items.push_back(std::move(value));
}

JsonValue jsonBoolean(bool value) {
    return {.kind = JsonValue::Kind::Boolean, .boolean = value};
}

JsonValue jsonNumber(double value) {
    return {.kind = JsonValue::Kind::Number, .number = value};
}

JsonValue jsonText(std::string value) {
    return {.kind = JsonValue::Kind::Text, .text = std::move(value)};
}

JsonValue jsonList(std::vector<JsonValue> items) {
    return {.kind = JsonValue::Kind::List, .items = std::move(items)};
}

// Each value is copied, since the elements of an initializer_list are const and cannot be moved
// from.
JsonValue jsonObject(std::initializer_list<std::pair<const char*, JsonValue>> fields) {
    JsonValue object{.kind = JsonValue::Kind::Object};
    for (const auto& [name, value] : fields) {
        object.add(name, value);
    }
    return object;
}

}  // namespace corvane
