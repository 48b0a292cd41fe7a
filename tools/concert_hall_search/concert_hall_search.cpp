// Searches face materials and round-number extra surfaces for a 28 x 50 x 18 m
// concert hall whose band reverberation times round to the published figures.
//
// Built with the rest (the target concert_hall_search); run it from the build
// folder as tools/concert_hall_search/concert_hall_search. It takes no arguments.
//
// Faces: floor, ceiling, one material for the two side walls (x = 0, x = width) and
// one for the two end walls (y = 0, y = length); no face is open. Extras: one or two
// surfaces of 50 .. 3000 m2 in steps of 50 m2. Candidates are pruned on the 500 Hz
// absorption area and then confirmed with bandReverbTimes itself. Materials print as
// their index in the material table.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "catalogue/materials.h"
#include "catalogue/room_model.h"

using namespace corvane;

namespace {

constexpr double kWidth = 28.0;
constexpr double kLength = 50.0;
constexpr double kHeight = 18.0;
constexpr BandValues kPublished = {2.508, 2.503, 2.389, 2.303, 2.276, 2.325, 2.249, 1.459};
constexpr BandValues kAir = {4.605170186022573e-5, 1.8420680744090292e-4, 4.605170186022573e-4,
                             8.749823353442889e-4, 1.7039129688283519e-3, 4.467015080441896e-3,
                             1.510495821015404e-2, 5.38804911764641e-2};
constexpr double kAreaStep = 50.0;
constexpr int kAreaSteps = 60;

struct Faces {
    std::array<int, 4> materials;  // floor, ceiling, side walls, end walls
    BandValues absorption;         // square metres
};

struct Extra {
    int material;
    double area;
};

// The absorption area a band needs, over the range of times that print as the figure.
std::array<double, 2> neededAbsorption(int band, double volume, double surface) {
    std::array<double, 2> range{};
    for (int side = 0; side < 2; ++side) {
        const double time = kPublished[static_cast<std::size_t>(band)] + (side == 0 ? 0.0005 : -0.0005);
        const double exponent =
            (0.161 * volume / time - kAir[static_cast<std::size_t>(band)] * volume) / surface;
        range[static_cast<std::size_t>(side)] = surface * (1.0 - std::exp(-exponent));
    }
    return range;
}

bool reproduces(const Faces& faces, const std::vector<Extra>& extras) {
    RoomModel room;
    room.width = kWidth;
    room.length = kLength;
    room.height = kHeight;
    const auto& m = faces.materials;
    room.faceMaterials = {m[0], m[1], m[2], m[2], m[3], m[3]};
    for (const Extra& extra : extras) {
        room.extraSurfaces.push_back({extra.area, extra.material});
    }
    const BandValues times = bandReverbTimes(room, 1.0);
    for (std::size_t k = 0; k < kBandCount; ++k) {
        if (std::lround(times[k] * 1000.0) != std::lround(kPublished[k] * 1000.0)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    const double floorArea = kWidth * kLength;
    const double sideWalls = 2.0 * kLength * kHeight;
    const double endWalls = 2.0 * kWidth * kHeight;
    const double faceArea = 2.0 * floorArea + sideWalls + endWalls;
    const double volume = kWidth * kLength * kHeight;

    std::vector<int> materials;
    for (int m = 0; m < kMaterialCount; ++m) {
        if (m != open) {
            materials.push_back(m);
        }
    }

    std::vector<Faces> faces;
    for (const int floor : materials) {
        for (const int ceiling : materials) {
            for (const int side : materials) {
                for (const int end : materials) {
                    Faces f{{floor, ceiling, side, end}, {}};
                    for (int k = 0; k < kBandCount; ++k) {
                        f.absorption[static_cast<std::size_t>(k)] =
                            floorArea * (absorption(floor, k) + absorption(ceiling, k)) +
                            sideWalls * absorption(side, k) + endWalls * absorption(end, k);
                    }
                    faces.push_back(f);
                }
            }
        }
    }
    std::sort(faces.begin(), faces.end(),
              [](const Faces& a, const Faces& b) { return a.absorption[3] < b.absorption[3]; });

    int found = 0;
    const auto tryExtras = [&](const std::vector<Extra>& extras) {
        double surface = faceArea;
        BandValues extraAbsorption{};
        for (const Extra& extra : extras) {
            surface += extra.area;
            for (int k = 0; k < kBandCount; ++k) {
                extraAbsorption[static_cast<std::size_t>(k)] += extra.area * absorption(extra.material, k);
            }
        }
        std::array<std::array<double, 2>, kBandCount> window{};
        for (int k = 0; k < kBandCount; ++k) {
            const auto need = neededAbsorption(k, volume, surface);
            const double slack = 1e-6 * surface;
            window[static_cast<std::size_t>(k)] = {
                need[0] - extraAbsorption[static_cast<std::size_t>(k)] - slack,
                need[1] - extraAbsorption[static_cast<std::size_t>(k)] + slack};
        }
        auto it = std::lower_bound(faces.begin(), faces.end(), window[3][0],
                                   [](const Faces& f, double v) { return f.absorption[3] < v; });
        for (; it != faces.end() && it->absorption[3] <= window[3][1]; ++it) {
            bool inside = true;
            for (std::size_t k = 0; k < kBandCount && inside; ++k) {
                inside = it->absorption[k] >= window[k][0] && it->absorption[k] <= window[k][1];
            }
            if (inside && reproduces(*it, extras)) {
                ++found;
                const auto& m = it->materials;
                std::printf("floor %2d ceiling %2d sides %2d ends %2d |", m[0], m[1], m[2], m[3]);
                for (const Extra& extra : extras) {
                    std::printf(" %6.0f m2 of %2d", extra.area, extra.material);
                }
                std::printf("\n");
            }
        }
    };

    for (const int first : materials) {
        for (int i = 1; i <= kAreaSteps; ++i) {
            tryExtras({{first, i * kAreaStep}});
            for (const int second : materials) {
                if (second <= first) {
                    continue;
                }
                for (int j = 1; j <= kAreaSteps; ++j) {
                    tryExtras({{first, i * kAreaStep}, {second, j * kAreaStep}});
                }
            }
        }
    }
    std::printf("%d rows reproduce the figures\n", found);
    return found > 0 ? 0 : 1;
}
