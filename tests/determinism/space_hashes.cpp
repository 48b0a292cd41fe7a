// Prints one line per space: its index and a hash of the response that the
// current model renders for it at the plug-in's default settings. Two runs of
// this program must print the same lines. With --energies each line carries
// instead the energy of each quarter of each channel, to compare builds whose
// maths libraries round differently (the Windows build against the Linux one).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "catalogue/spaces.h"
#include "pipeline/pipeline.h"

namespace {

/// FNV-1a over the bytes of a 64-bit word.
struct Hash {
    std::uint64_t value = 0xcbf29ce484222325u;

    void add(std::uint64_t word) {
        for (int byte = 0; byte < 8; ++byte) {
            value ^= (word >> (8 * byte)) & 0xffu;
            value *= 0x100000001b3u;
        }
    }
};

std::uint64_t hashOf(const corvane::ImpulseResponse& response) {
    Hash hash;
    hash.add(std::bit_cast<std::uint64_t>(response.sampleRate));
    hash.add(response.channels.size());
    for (const auto& channel : response.channels) {
        hash.add(channel.size());
        for (double sample : channel)
            hash.add(std::bit_cast<std::uint64_t>(sample));
    }
    return hash.value;
}

/// The energy of each quarter of each channel, as `printf` fields.
void printEnergies(const corvane::ImpulseResponse& response) {
    for (const auto& channel : response.channels)
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            double energy = 0.0;
            for (std::size_t i = quarter * channel.size() / 4; i < (quarter + 1) * channel.size() / 4; ++i)
                energy += channel[i] * channel[i];
            std::printf(" %.17g", energy);
        }
}

}  // namespace

int main(int argc, char** argv) {
    const bool energies = argc > 1 && std::string_view(argv[1]) == "--energies";
    // The defaults: distance 0.35 on its 1/32 grid, room size and decay 1,
    // facing the source, speakers, 48 kHz, the space's own directivity.
    constexpr double distance = 11.0 / 32.0;
    for (int space = 0; space < corvane::kSpaceCount; ++space) {
        const auto response = corvane::renderSpace(space, {.distance = distance});
        const std::size_t length = response.channels.empty() ? 0 : response.channels[0].size();
        if (energies) {
            std::printf("%d %zu", space, length);
            printEnergies(response);
            std::printf("\n");
        } else {
            std::printf("%d %zu %016llx\n", space, length, static_cast<unsigned long long>(hashOf(response)));
        }
    }
    return 0;
}
