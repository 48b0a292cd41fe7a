#include "tools/corvane/bounded_json.h"

#include <optional>
#include <utility>

#include "tools/corvane/command_line.h"

namespace corvane::cli {

namespace {

/// The framework's reader gathers an integer's digits in a signed 64-bit
/// value before it looks at what follows them: 18 digits always fit.
constexpr int kLongestInteger = 18;

struct TextPosition {
    int line = 1;
    int column = 1;
};

/// Steps through a text one character at a time, counting lines and columns
/// as the framework's reader does in its messages.
class Cursor {
public:
    explicit Cursor(const juce::String& text) : at(text.getCharPointer()) {}

    juce::juce_wchar peek() const { return *at; }
    bool atEnd() const { return *at == 0; }
    TextPosition position() const { return here; }

    /// The next character; never steps past the end.
    juce::juce_wchar next() {
        if (atEnd())
            return 0;
        const auto c = at.getAndAdvance();
        if (c == '\n') {
            ++here.line;
            here.column = 1;
        } else {
            ++here.column;
        }
        return c;
    }

    void skipWhitespace() {
        while (juce::CharacterFunctions::isWhitespace(peek()))
            next();
    }

    bool nextIsDigit() const { return juce::CharacterFunctions::isDigit(peek()); }

    void skipDigits() {
        while (nextIsDigit())
            next();
    }

private:
    juce::String::CharPointerType at;
    TextPosition here;
};

class BoundedScan {
public:
    BoundedScan(const juce::String& text, std::string fileName, const JsonBounds& limits)
        : cursor(text), where(std::move(fileName)), bounds(limits) {}

    [[noreturn]] void fail(TextPosition at, const std::string& message) const {
        throw InputError(where + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                         ": syntax error: " + message);
    }

    /// Scans the first value; returns where text follows it, if any does.
    std::optional<TextPosition> scan() {
        cursor.skipWhitespace();
        if (cursor.atEnd())
            throw InputError(where + ": empty file");
        // Anything else than a bracket is refused by the reader at once.
        if (cursor.peek() != '{' && cursor.peek() != '[')
            return std::nullopt;
        int depth = 0;
        while (!cursor.atEnd()) {
            const auto at = cursor.position();
            const auto c = cursor.next();
            if (c == '"' || c == '\'') {
                skipString(c);
            } else if (c == '{' || c == '[') {
                if (++depth > bounds.deepestNesting)
                    fail(at, "brackets nested more than " + std::to_string(bounds.deepestNesting) + " deep");
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return textAfterTheValue();
            } else if (c == '-' || juce::CharacterFunctions::isDigit(c)) {
                skipNumber(c, at);
            }
        }
        // The value is unfinished: the reader says what it expected.
        return std::nullopt;
    }

private:
    /// After the opening quote, through the closing one; a backslash escapes
    /// whatever follows it.
    void skipString(juce::juce_wchar quote) {
        while (!cursor.atEnd()) {
            const auto c = cursor.next();
            if (c == '\\')
                cursor.next();
            else if (c == quote)
                return;
        }
    }

    /// After a number's first character: its integer digits, then any
    /// fraction and exponent, which the reader converts as a whole.
    void skipNumber(juce::juce_wchar first, TextPosition at) {
        if (first == '-' && !cursor.nextIsDigit())
            fail(at, "a minus sign without a digit right after it");
        int digits = first == '-' ? 0 : 1;
        while (cursor.nextIsDigit()) {
            cursor.next();
            if (++digits > kLongestInteger)
                fail(at, "a number with more than " + std::to_string(kLongestInteger) +
                             " digits before its decimal point");
        }
        if (cursor.peek() == '.') {
            cursor.next();
            cursor.skipDigits();
        }
        if (cursor.peek() == 'e' || cursor.peek() == 'E') {
            cursor.next();
            if (cursor.peek() == '+' || cursor.peek() == '-')
                cursor.next();
            cursor.skipDigits();
        }
    }

    std::optional<TextPosition> textAfterTheValue() {
        cursor.skipWhitespace();
        if (cursor.atEnd())
            return std::nullopt;
        return cursor.position();
    }

    Cursor cursor;
    std::string where;
    JsonBounds bounds;
};

}  // namespace

juce::var parseBoundedJson(const juce::String& text, const std::string& where, const JsonBounds& bounds) {
    BoundedScan scan(text, where, bounds);
    const auto trailing = scan.scan();

    juce::var root;
    const auto parsed = juce::JSON::parse(text, root);
    if (parsed.failed()) {
        // The framework describes the error as "LINE:COLUMN: error: MESSAGE",
        // where the message may itself be "Syntax error".
        throw InputError(where + ":" +
                         parsed.getErrorMessage()
                             .replace(": error: Syntax error", ": syntax error")
                             .replace(": error:", ": syntax error:")
                             .toStdString());
    }
    if (trailing)
        scan.fail(*trailing,
                  "text after the end of the file's " + std::string(root.isArray() ? "[ ... ]" : "{ ... }"));
    return root;
}

}  // namespace corvane::cli
