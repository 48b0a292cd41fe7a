#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// A child process whose standard output is read whole.
class Child {
public:
    explicit Child(const char* command) : pipe(popen(command, "r")) {}
    ~Child() {
        if (pipe != nullptr)
            pclose(pipe);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    /// Its output, and whether it exited with 0.
    std::pair<std::string, bool> finish() {
        std::string output;
        char chunk[4096];
        while (pipe != nullptr) {
            const std::size_t read = std::fread(chunk, 1, sizeof chunk, pipe);
            if (read == 0)
                break;
            output.append(chunk, read);
        }
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        pipe = nullptr;
        return {output, status == 0};
    }

private:
    FILE* pipe;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Every render is a pure function of its inputs: nothing in it may depend on
// addresses, the heap's layout or the state of the process.
TEST(Determinism, EverySpaceRendersBitIdenticallyInTwoProcesses) {
    Child first(CORVANE_SPACE_HASHES);
    Child second(CORVANE_SPACE_HASHES);
    const auto [firstOutput, firstExited] = first.finish();
    const auto [secondOutput, secondExited] = second.finish();
    ASSERT_TRUE(firstExited);
    ASSERT_TRUE(secondExited);

    const auto firstLines = linesOf(firstOutput);
    const auto secondLines = linesOf(secondOutput);
    ASSERT_EQ(firstLines.size(), 190u);
    ASSERT_EQ(secondLines.size(), 190u);
    for (std::size_t space = 0; space < firstLines.size(); ++space) {
        EXPECT_EQ(firstLines[space], secondLines[space]);
        int index = -1;
        unsigned long length = 0;
        ASSERT_EQ(std::sscanf(firstLines[space].c_str(), "%d %lu", &index, &length), 2);
        EXPECT_EQ(index, static_cast<int>(space));
        EXPECT_GT(length, 0u) << "space " << space;
    }
}

}  // namespace
