/*
 * Derives the box of a space and its reverberation times. buildRoomModel copies a row's size, face
 * materials and up to four extra surfaces, then scales them. faces() pairs each face's area with
 * its index into faceMaterials and fixes the order of every face sum. faceAbsorption and
 * surfaceAbsorption prefer a surface's own absorption over its material's row. bandReverbTimes
 * sums area times absorption over faces and extra surfaces into an Eyring time per band, and
 * enclosedReverbTimes shortens these as more of the faces is open.
 */
#include "catalogue/room_model.h"

#include <algorithm>
#include <cmath>

#include "catalogue/materials.h"

namespace corvane {

namespace {

// Intensity attenuation of air per metre, 4 a ln(10) / 20 for the air
// attenuation a of each band in decibels per metre.
constexpr BandValues kAirCoefficients = {4.605170186022573e-5, 1.8420680744090292e-4, 4.605170186022573e-4,
                                         8.749823353442889e-4, 1.7039129688283519e-3, 4.467015080441896e-3,
                                         1.510495821015404e-2, 5.38804911764641e-2};

// Open share at which the factor in enclosedReverbTimes reaches 0.
constexpr double kOpenFractionOfNoTail = 0.6;

struct Face {
    double area;
    std::size_t index;  ///< in faceMaterials
};

// The six faces in the order every face sum runs: wall x = 0, wall x = width,
// wall y = 0, wall y = length, floor, ceiling.
std::array<Face, 6> faces(const RoomModel& room) {
    // Each x wall spans length by height, and each y wall spans width by height. Example: a 10 x
    // 20 x 5 room gives x walls of 100, y walls of 50 and a floor of 200 square metres.
    const double wallX = room.length * room.height;
    const double wallY = room.width * room.height;
    const double floor = room.width * room.length;
    return {{{wallX, 2}, {wallX, 3}, {wallY, 4}, {wallY, 5}, {floor, 0}, {floor, 1}}};
}

}  // namespace

RoomModel buildRoomModel(const SpaceRow& row, double size) {
    RoomModel room;
    room.width = row.width;
    room.length = row.length;
    room.height = row.height;
    room.faceMaterials = row.faceMaterials;
    room.scattering = row.scattering;
    // Clamped so the loop never reads past the four-entry arrays; a negative count yields no extra
    // surfaces.
    const int count = std::clamp(row.extraSurfaceCount, 0, 4);
    room.extraSurfaces.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        room.extraSurfaces.push_back({row.extraSurfaceAreas[i], row.extraSurfaceMaterials[i]});
    }
    // Lengths scale by size and areas by its square. Example: size 2 turns a 10 m width into 20 m
    // and a 12 square-metre extra surface into 48.
    if (size != 1.0) {
        room.width *= size;
        room.length *= size;
        room.height *= size;
        for (auto& surface : room.extraSurfaces) {
            surface.area *= size * size;
        }
    }
    return room;
}

const BandValues& faceAbsorption(const RoomModel& room, std::size_t face) {
    const auto& own = room.ownFaceAbsorption[face];
    // When the face has its own absorption, the returned reference points into the room.
    return own ? *own : materialAbsorption(room.faceMaterials[face]);
}

const BandValues& surfaceAbsorption(const ExtraSurface& surface) {
    return surface.ownAbsorption ? *surface.ownAbsorption : materialAbsorption(surface.material);
}

bool isOpenFace(const RoomModel& room, std::size_t face) {
    // A face with absorption of its own counts as a surface even when its material is open.
    return room.faceMaterials[face] == Material::open && !room.ownFaceAbsorption[face];
}

double openFraction(const RoomModel& room) {
    double total = 0.0;
    double open = 0.0;
    for (const Face& face : faces(room)) {
        total += face.area;
        if (isOpenFace(room, face.index)) {
            open += face.area;
        }
    }
    // The 1e-9 floor stops a zero-size room from dividing by zero; it then reports 0.
    return open / std::max(1e-9, total);
}

// T = 0.161 V / (m V - S ln(1 - mean alpha)), where m is the band's air coefficient. Extra
// surfaces add to both S and the absorption area.
BandValues bandReverbTimes(const RoomModel& room, double factor) {
    const double volume = room.width * room.length * room.height;
    double surfaceArea = 0.0;
    BandValues absorptionArea{};
    const auto addSurface = [&](double area, const BandValues& alpha) {
        surfaceArea += area;
        for (std::size_t k = 0; k < kBandCount; ++k) {
            absorptionArea[k] += area * alpha[k];
        }
    };
    for (const Face& face : faces(room)) {
        addSurface(face.area, faceAbsorption(room, face.index));
    }
    for (const ExtraSurface& surface : room.extraSurfaces) {
        addSurface(surface.area, surfaceAbsorption(surface));
    }

    BandValues times{};
    // With no surface area, every band time stays 0.
    if (surfaceArea <= 0.0) {
        return times;
    }
    for (std::size_t k = 0; k < kBandCount; ++k) {
        // std::clamp passes a NaN through unchanged.
        const double meanAbsorption = std::clamp(absorptionArea[k] / surfaceArea, 1e-6, 0.9999);
        const double denominator =
            kAirCoefficients[k] * volume - surfaceArea * std::log(1.0 - meanAbsorption);
        // Example, air ignored: a 10 x 20 x 5 room has V 1000 and S 700. With a mean of 0.2, the
        // denominator is 700 * 0.223 = 156.2, so T = 161 / 156.2, about 1.03 s.
        times[k] = 0.161 * volume / std::max(1e-9, denominator) * factor;
    }
    return times;
}

BandValues enclosedReverbTimes(const RoomModel& room) {
    // Example: a 30 % open box gives a share of 0.5 and a factor of 0.75. At 60 % open or more the
    // factor is 0.
    const double openShare = openFraction(room) / kOpenFractionOfNoTail;
    return bandReverbTimes(room, std::clamp(1.0 - openShare * openShare, 0.0, 1.0));
}

double midReverbTime(const BandValues& times) {
    return (times[3] + times[4]) / 2.0;
}

}  // namespace corvane
