#include "renderer/image_sources.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "catalogue/materials.h"
#include "renderer/random.h"

namespace corvane {

namespace {

constexpr double kAudibleGain = 1e-5;
constexpr double kJitterPerOrder = 0.03;

/// The absorption of each face in ImageFace order; the room lists floor and ceiling first.
const BandValues& faceAbsorptionInOrder(const RoomModel& room, int face) {
    constexpr std::array<std::size_t, kFaceCount> kRoomSlot = {2, 3, 4, 5, 0, 1};
    return faceAbsorption(room, kRoomSlot[static_cast<std::size_t>(face)]);
}

/// Index of the first entry with the fewest hits.
std::size_t firstFewestHits(const std::vector<AxisImage>& axis) {
    const auto fewer = [](const AxisImage& a, const AxisImage& b) {
        return a.lowHits + a.highHits < b.lowHits + b.highHits;
    };
    return static_cast<std::size_t>(std::min_element(axis.begin(), axis.end(), fewer) - axis.begin());
}

ImageSource combine(const AxisImage& x, const AxisImage& y, const AxisImage& z) {
    ImageSource image;
    image.position = {x.coordinate, y.coordinate, z.coordinate};
    image.hits = {x.lowHits, x.highHits, y.lowHits, y.highHits, z.lowHits, z.highHits};
    image.sx = x.sign;
    image.sy = y.sign;
    image.sz = z.sign;
    image.order = x.lowHits + x.highHits + y.lowHits + y.highHits + z.lowHits + z.highHits;
    return image;
}

/// Per-band powers 0..highest of per-bounce factors, so that an image's gain
/// is a product of table entries.
std::vector<BandValues> powerTable(const BandValues& factors, std::int32_t highest) {
    std::vector<BandValues> powers(static_cast<std::size_t>(highest) + 1);
    for (std::size_t n = 0; n < powers.size(); ++n) {
        for (std::size_t k = 0; k < factors.size(); ++k) {
            powers[n][k] = std::pow(factors[k], static_cast<double>(n));
        }
    }
    return powers;
}

/// The band gains of images: the faces' reflection factors raised to the hits
/// on each face, and the furnishing's loss raised to the order.
class ImageGains {
public:
    ImageGains(const RoomModel& room, std::int32_t mostHits, std::int32_t highestOrder) {
        for (int face = 0; face < kFaceCount; ++face) {
            facePowers_[static_cast<std::size_t>(face)] =
                powerTable(reflectionFactors(faceAbsorptionInOrder(room, face)), mostHits);
        }
        furnishingPowers_ = powerTable(furnishingFactors(room), highestOrder);
    }

    BandValues of(const ImageSource& image) const {
        BandValues gains;
        gains.fill(1.0);
        for (std::size_t face = 0; face < kFaceCount; ++face) {
            const std::int32_t hits = image.hits[face];
            if (hits > 0) {
                const BandValues& power = facePowers_[face][static_cast<std::size_t>(hits)];
                for (std::size_t k = 0; k < gains.size(); ++k) {
                    gains[k] *= power[k];
                }
            }
        }
        if (image.order > 0) {
            const BandValues& power = furnishingPowers_[static_cast<std::size_t>(image.order)];
            for (std::size_t k = 0; k < gains.size(); ++k) {
                gains[k] *= power[k];
            }
        }
        return gains;
    }

private:
    std::array<std::vector<BandValues>, kFaceCount> facePowers_;
    std::vector<BandValues> furnishingPowers_;
};

/// The most hits on one face, and the most hits in all, of any image made of
/// these axis images.
std::pair<std::int32_t, std::int32_t> hitBounds(const std::array<const std::vector<AxisImage>*, 3>& axes) {
    std::int32_t mostHits = 0;
    std::int32_t highestOrder = 0;
    for (const std::vector<AxisImage>* axis : axes) {
        std::int32_t axisOrder = 0;
        for (const AxisImage& image : *axis) {
            mostHits = std::max({mostHits, image.lowHits, image.highHits});
            axisOrder = std::max(axisOrder, image.lowHits + image.highHits);
        }
        highestOrder += axisOrder;
    }
    return {mostHits, highestOrder};
}

/// Moves reflections by a seeded amount growing with their order, keeping each
/// at least as far from the listener as the direct sound. Each reflection that
/// reaches the listener takes the next step of the seeded sequence, whether it
/// is rendered or not, so that the rendered ones move alike either way.
class Scattering {
public:
    Scattering(const RoomModel& room, const Vector3& direct, const Vector3& listener, std::uint32_t seed)
        : listener_(listener),
          diagonal_(
              std::sqrt(room.width * room.width + room.length * room.length + room.height * room.height)),
          scattering_(room.scattering),
          directDistance_(length(direct - listener)),
          s_(seed + 0x17156075u) {}

    /// Takes the reflection's step of the sequence and, when it is rendered
    /// and the room scatters, moves it.
    void next(ImageSource* rendered) {
        const std::uint32_t s = s_++;
        if (rendered == nullptr || !(scattering_ > 0.0)) {
            return;
        }
        ImageSource& image = *rendered;
        const double spread = 0.7745966692414834 * (diagonal_ * kJitterPerOrder * scattering_ * image.order);
        image.position.x +=
            spread * (hashUniform(s + 0x61C8864Fu) + hashUniform(s - 0x3C6EF362u) + hashUniform(s));
        image.position.y += spread * (hashUniform(s + 0x3C6EF362u) + hashUniform(s - 0x61C8864Fu) +
                                      hashUniform(s - 0x255992EDu));
        image.position.z += spread * (hashUniform(s + 0x17156075u) + hashUniform(s + 0x78DDE6C4u) +
                                      hashUniform(s - 0x4AB325DAu));
        const Vector3 offset = image.position - listener_;
        const double distance = length(offset);
        if (directDistance_ > distance && distance > 1e-6) {
            image.position = listener_ + (directDistance_ / distance) * offset;
        }
    }

private:
    Vector3 listener_;
    double diagonal_;
    double scattering_;
    double directDistance_;
    std::uint32_t s_;
};

}  // namespace

BandValues reflectionFactors(const BandValues& absorption) {
    BandValues factors;
    for (std::size_t k = 0; k < factors.size(); ++k) {
        factors[k] = reflectionFactor(absorption[k]);
    }
    return factors;
}

BandValues furnishingFactors(const RoomModel& room) {
    BandValues factors;
    factors.fill(1.0);
    if (room.extraSurfaces.empty()) {
        return factors;
    }
    const double faceArea =
        2.0 * (room.width * room.length + room.width * room.height + room.length * room.height);
    for (int k = 0; k < kBandCount; ++k) {
        double absorbed = 0.0;
        for (const ExtraSurface& surface : room.extraSurfaces) {
            absorbed += surface.area * surfaceAbsorption(surface)[static_cast<std::size_t>(k)];
        }
        factors[static_cast<std::size_t>(k)] =
            std::sqrt(1.0 - std::clamp(absorbed / std::max(1e-9, faceArea), 0.0, 0.95));
    }
    return factors;
}

std::vector<AxisImage> axisImages(double extent, double sourceCoordinate, double earlyEnd) {
    const auto n = static_cast<std::int32_t>(std::ceil(kSpeedOfSound * earlyEnd / (2.0 * extent))) + 1;
    std::vector<AxisImage> images;
    images.reserve(2 * static_cast<std::size_t>(2 * n + 1));
    for (std::int32_t k = -n; k <= n; ++k) {
        const double shift = 2.0 * k * extent;
        images.push_back({sourceCoordinate + shift, std::abs(k), std::abs(k), 1});
        images.push_back({-sourceCoordinate + shift, std::abs(k - 1), std::abs(k), -1});
    }
    return images;
}

std::vector<AudibleImage> audibleImages(const RoomModel& room, const Vector3& source, const Vector3& listener,
                                        double earlyEnd, std::uint32_t seed) {
    const std::vector<AxisImage> xs = axisImages(room.width, source.x, earlyEnd);
    const std::vector<AxisImage> ys = axisImages(room.length, source.y, earlyEnd);
    const std::vector<AxisImage> zs = axisImages(room.height, source.z, earlyEnd);
    const auto [mostHits, highestOrder] = hitBounds({&xs, &ys, &zs});
    const ImageGains gains(room, mostHits, highestOrder);

    // The source itself, the one image without hits, goes first; the image
    // that was first takes its place in the order.
    const std::size_t directX = firstFewestHits(xs);
    const std::size_t directY = firstFewestHits(ys);
    const std::size_t directZ = firstFewestHits(zs);
    const bool directIsFirst = directX == 0 && directY == 0 && directZ == 0;

    const auto reaches = [&](const ImageSource& image) {
        return length(image.position - listener) / kSpeedOfSound <= earlyEnd;
    };
    const auto isAudible = [](const BandValues& imageGains) {
        return std::max(0.0, *std::max_element(imageGains.begin(), imageGains.end())) > kAudibleGain;
    };
    // Every image after the source itself that reaches the listener, in order.
    const auto forEachReflection = [&](auto&& visit) {
        for (std::size_t ix = 0; ix < xs.size(); ++ix) {
            for (std::size_t iy = 0; iy < ys.size(); ++iy) {
                for (std::size_t iz = 0; iz < zs.size(); ++iz) {
                    const bool isFirst = ix == 0 && iy == 0 && iz == 0;
                    const bool isDirect = ix == directX && iy == directY && iz == directZ;
                    if (directIsFirst ? isDirect : isFirst) {
                        continue;
                    }
                    const ImageSource image =
                        isDirect ? combine(xs[0], ys[0], zs[0]) : combine(xs[ix], ys[iy], zs[iz]);
                    if (reaches(image)) {
                        visit(image);
                    }
                }
            }
        }
    };

    // Small rooms reach images by the hundred thousand, many of them below the
    // floor after bounces off soft faces: those are never stored, and the
    // others are counted first so that they are stored without a copy.
    std::size_t count = 1;
    forEachReflection([&](const ImageSource& image) { count += isAudible(gains.of(image)) ? 1 : 0; });
    std::vector<AudibleImage> audible;
    audible.reserve(count);
    const ImageSource direct = combine(xs[directX], ys[directY], zs[directZ]);
    audible.push_back({direct, gains.of(direct)});
    Scattering scattering(room, direct.position, listener, seed);
    forEachReflection([&](const ImageSource& image) {
        const BandValues imageGains = gains.of(image);
        if (isAudible(imageGains)) {
            audible.push_back({image, imageGains});
            scattering.next(&audible.back().image);
        } else {
            scattering.next(nullptr);
        }
    });
    return audible;
}

}  // namespace corvane
