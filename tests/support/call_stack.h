#pragma once

#include <array>
#include <string>
#include <vector>

namespace corvane::testing {

/// The return addresses of one call, innermost first.
struct CallStack {
    static constexpr int maxDepth = 40;
    std::array<void*, maxDepth> frames{};
    int depth = 0;

    bool operator==(const CallStack& other) const;
};

/// The calling thread's stack. Once warmed up (before main) it allocates
/// nothing; the traps ignore what the unwinder itself does meanwhile.
CallStack captureCallStack();

/// True on a thread that is capturing its stack right now.
bool capturingCallStack();

/// One frame: the function, named from the symbols of the file it lies in
/// (hidden symbols too), and that file.
struct Frame {
    std::string function;
    std::string file;
};

/// The frames of each stack, innermost first, without the frames of the traps
/// themselves. Runs addr2line: call it with no trap armed.
std::vector<std::vector<Frame>> symbolise(const std::vector<CallStack>& stacks);

/// A stack as text, one frame a line.
std::string toText(const std::vector<Frame>& frames);

/// The distinct stacks seen and how often each was seen, kept in a fixed
/// table that notes a stack without allocating.
class CallSites {
public:
    struct Site {
        CallStack stack;
        int count = 0;
    };

    void note(const CallStack& stack);
    void clear();
    int total() const { return seen; }
    /// The distinct stacks, in the order first seen; stacks past the table's
    /// size are counted but not kept.
    std::vector<Site> sites() const;
    /// The stacks of the same sites, in the same order.
    std::vector<CallStack> stacks() const;

private:
    static constexpr int capacity = 48;
    std::array<Site, capacity> table{};
    int used = 0;
    int seen = 0;
};

}  // namespace corvane::testing
