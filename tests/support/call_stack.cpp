/*
 * Captures raw return addresses without allocating, and names them later, when no trap is armed.
 * captureCallStack sets a thread-local flag while backtrace runs, so the traps can skip whatever
 * the unwinder itself does. CallSites keeps distinct stacks in a fixed table, so a trap can note
 * them from inside a lock or allocation hook. symbolise maps each address to a file and offset
 * with dladdr, names new offsets with one addr2line run per file, and caches those names across
 * calls. It also strips the leading trap frames, and toText then prints what remains.
 */
#include "support/call_stack.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace corvane::testing {

namespace {

// Set only while backtrace runs on this thread; the traps read it through capturingCallStack, so
// what the unwinder does is not noted as another allocation or lock, which would recurse into a
// further capture.
thread_local bool capturing = false;

// The unwinder loads its library and resolves symbols on first use, which
// allocates: done once before any trap is armed.
[[maybe_unused]] const bool unwinderReady = [] {
    void* frames[1];
    return backtrace(frames, 1) >= 0;
}();

/// The function at each offset of one file, from addr2line.
std::vector<std::string> functionsAt(const std::string& file, const std::vector<std::uintptr_t>& offsets) {
    // All offsets of one file go on one command line, so addr2line runs once per file; -f prints
    // each function name before its source position, and -C demangles it, which the prefix checks
    // here and in the lock trap match against.
    std::string command = "addr2line -f -C -e '" + file + "'";
    for (auto offset : offsets) {
        char hex[32];
        // Each offset is appended in hex with a leading space, e.g. offset 4660 becomes " 0x1234".
        std::snprintf(hex, sizeof hex, " 0x%lx", static_cast<unsigned long>(offset));
        command += hex;
    }
    std::vector<std::string> functions;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[4096];
        // addr2line answers each offset, in the order given, with a name line followed by a
        // file:line line, so keeping every other line from the first pairs the names with the
        // offsets.
        bool functionLine = true;
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            if (functionLine) {
                std::string name(line);
                // fgets keeps the line ending; this strips it.
                name.erase(name.find_last_not_of("\r\n") + 1);
                functions.push_back(name);
            }
            functionLine = !functionLine;  // the other line is the source position
        }
        pclose(pipe);
    }
    functions.resize(offsets.size(), "??");
    return functions;
}

/// The traps' own frames, and the allocation and locking functions they
/// stand in front of (their runtimes' too, under a sanitizer).
bool isTrapFrame(const std::string& function) {
    // Matched as prefixes of demangled names: anything in corvane::testing, the pthread lock
    // functions, operator new and delete, and sanitizer runtime internals count as the traps' own
    // frames.
    static const char* const trapPrefixes[] = {"corvane::testing::",
                                               "pthread_mutex_",
                                               "pthread_rwlock_",
                                               "operator new",
                                               "operator delete",
                                               "backtrace",
                                               "__interceptor_",
                                               "__sanitizer::",
                                               "__sanitizer_",
                                               "__asan::",
                                               "__asan_",
                                               "__tsan::",
                                               "__libc_"};
    // Compared whole rather than as prefixes, so that, e.g., a function named freeBuffers is not
    // taken for free.
    static const char* const allocationFunctions[] = {"malloc",         "calloc",        "realloc", "free",
                                                      "posix_memalign", "aligned_alloc", "memalign"};
    return std::any_of(std::begin(trapPrefixes), std::end(trapPrefixes),
                       [&](const char* prefix) { return function.rfind(prefix, 0) == 0; }) ||
           std::any_of(std::begin(allocationFunctions), std::end(allocationFunctions),
                       [&](const char* name) { return function == name; });
}

}  // namespace

// Only the first depth entries are compared, so unused slots past the depth never make two equal
// stacks differ.
bool CallStack::operator==(const CallStack& other) const {
    return depth == other.depth && std::equal(frames.begin(), frames.begin() + depth, other.frames.begin());
}

// The flag is saved and restored rather than cleared, so a capture nested inside another on the
// same thread leaves the outer one still marked.
CallStack captureCallStack() {
    CallStack stack;
    const bool wasCapturing = capturing;
    capturing = true;
    // At most maxDepth (40) addresses are kept; innermost frames come first, so a deeper stack
    // loses its outermost callers.
    stack.depth = backtrace(stack.frames.data(), CallStack::maxDepth);
    capturing = wasCapturing;
    return stack;
}

bool capturingCallStack() {
    return capturing;
}

std::vector<std::vector<Frame>> symbolise(const std::vector<CallStack>& stacks) {
    // addr2line reads all of a file's symbols (and, in the sanitizer builds,
    // its line tables) on every run: each file is read once for all the
    // stacks, and what was looked up once is kept for later calls.
    static std::mutex knownMutex;
    static std::map<std::pair<std::string, std::uintptr_t>, std::string> knownFunctions;
    // Held for the whole call: it guards the cache and serialises addr2line runs started from
    // different threads.
    const std::lock_guard lock(knownMutex);

    struct Place {
        std::string file;
        std::uintptr_t offset = 0;
    };
    // One entry per frame, even for frames dladdr cannot place, so the named frames line up with
    // each stack's frames later.
    std::vector<std::vector<Place>> places(stacks.size());
    std::map<std::string, std::set<std::uintptr_t>> unknownOffsets;
    for (std::size_t s = 0; s < stacks.size(); ++s)
        for (int i = 0; i < stacks[s].depth; ++i) {
            // Return addresses point after the call: look up the call itself.
            const auto address =
                reinterpret_cast<std::uintptr_t>(stacks[s].frames[static_cast<std::size_t>(i)]) - 1;
            Dl_info info{};
            Place place;
            if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fname != nullptr) {
                // The offset is taken from the file's load base, e.g. address 0x7f0000001234 in a
                // file loaded at 0x7f0000000000 gives 0x1234.
                place = {info.dli_fname, address - reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
                if (!knownFunctions.contains({place.file, place.offset}))
                    unknownOffsets[place.file].insert(place.offset);
            }
            places[s].push_back(place);
        }
    // One addr2line run per file, covering the new offsets of all the stacks together.
    for (const auto& [file, offsetSet] : unknownOffsets) {
        const std::vector<std::uintptr_t> offsets(offsetSet.begin(), offsetSet.end());
        const auto functions = functionsAt(file, offsets);
        for (std::size_t k = 0; k < offsets.size(); ++k)
            knownFunctions[{file, offsets[k]}] = functions[k];
    }

    std::vector<std::vector<Frame>> result;
    for (const auto& stackPlaces : places) {
        std::vector<Frame> frames;
        for (const auto& place : stackPlaces)
            frames.push_back(place.file.empty()
                                 ? Frame{"??", "??"}
                                 : Frame{knownFunctions.at({place.file, place.offset}), place.file});
        // Only the leading run of trap frames is dropped; a trap-like frame further out, past the
        // first frame of other code, is kept.
        const auto firstOwn = std::find_if_not(
            frames.begin(), frames.end(), [](const Frame& frame) { return isTrapFrame(frame.function); });
        frames.erase(frames.begin(), firstOwn);
        result.push_back(std::move(frames));
    }
    return result;
}

std::string toText(const std::vector<Frame>& frames) {
    std::string text;
    for (const auto& frame : frames) {
        // Only the file's base name is printed, e.g. "    f()  [libfoo.so]" for
        // /usr/lib/libfoo.so.
        const auto slash = frame.file.find_last_of('/');
        text += "    " + frame.function + "  [" +
                (slash == std::string::npos ? frame.file : frame.file.substr(slash + 1)) + "]\n";
    }
    return text;
}

// A linear search over the used slots, so noting never allocates. A stack already in the table
// only gains a count; once all 48 slots are used, new stacks still raise the total but are
// dropped.
void CallSites::note(const CallStack& stack) {
    ++seen;
    for (int i = 0; i < used; ++i)
        if (table[static_cast<std::size_t>(i)].stack == stack) {
            ++table[static_cast<std::size_t>(i)].count;
            return;
        }
    if (used < capacity)
        table[static_cast<std::size_t>(used++)] = {stack, 1};
}

void CallSites::clear() {
    // Entries are not erased; sites and stacks read only the first used entries, so the old ones
    // are out of reach.
    used = 0;
    seen = 0;
}

std::vector<CallSites::Site> CallSites::sites() const {
    return {table.begin(), table.begin() + used};
}

std::vector<CallStack> CallSites::stacks() const {
    std::vector<CallStack> result;
    for (int i = 0; i < used; ++i)
        result.push_back(table[static_cast<std::size_t>(i)].stack);
    return result;
}

}  // namespace corvane::testing
