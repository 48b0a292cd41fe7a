/*
 * These checks cover image-source generation for box rooms. axisImages lists, for one axis, each
 * shifted and mirrored copy of a source coordinate with its hits on the low and high faces and a
 * sign. audibleImages returns the direct sound first, then the images arriving within the early
 * window. Their band gains are products of per-hit face reflection factors and a per-order
 * furnishing factor. Images below the level floor in every band are dropped, and images hitting an
 * open face are removed. Scattering moves images by seed, never ahead of the direct sound, and
 * takes its random step even for dropped images.
 */
#include "renderer/image_sources.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "catalogue/materials.h"

namespace corvane {
namespace {

// All six faces get one material, and scattering defaults to none, so positions are exact.
RoomModel box(double width, double length, double height, Material material, double scattering = 0.0) {
    RoomModel room;
    room.width = width;
    room.length = length;
    room.height = height;
    room.faceMaterials.fill(material);
    room.scattering = scattering;
    return room;
}

TEST(AxisImages, AlternateShiftedAndMirroredImagesWithTheirHits) {
    // n = ceil(343 * 0.02 / 8) + 1 = 2, so k runs -2..2.
    const std::vector<AxisImage> images = axisImages(4.0, 1.0, 0.02);
    // Five values of k, each giving one shifted and one mirrored image.
    ASSERT_EQ(images.size(), 10u);
    // Shifted images repeat every 2 × 4 = 8 m, so k = −2 gives 1 − 16.
    EXPECT_EQ(images[0].coordinate, 1.0 - 16.0);
    EXPECT_EQ(images[1].coordinate, -1.0 - 16.0);
    EXPECT_EQ(images[1].lowHits, 3);
    EXPECT_EQ(images[1].highHits, 2);
    // The mirrored image at −1 − 16 has crossed five faces, three low and two high, and carries
    // sign −1.
    EXPECT_EQ(images[1].sign, -1);
    // k = 0: the source itself, then its mirror in the face at 0.
    EXPECT_EQ(images[4].coordinate, 1.0);
    EXPECT_EQ(images[4].lowHits + images[4].highHits, 0);
    EXPECT_EQ(images[5].coordinate, -1.0);
    EXPECT_EQ(images[5].lowHits, 1);
    EXPECT_EQ(images[5].highHits, 0);
    // k = 1: the mirror in the far face.
    EXPECT_EQ(images[7].coordinate, 7.0);
    // The shifted image at k = 1 (1 + 8) sits between, at index 6.
    EXPECT_EQ(images[7].lowHits, 0);
    EXPECT_EQ(images[7].highHits, 1);
}

/// The images of the audible ones, in their order.
std::vector<ImageSource> imagesOf(const std::vector<AudibleImage>& audible) {
    // Drops the gains and keeps the generation order, which later comparisons rely on.
    std::vector<ImageSource> images;
    for (const AudibleImage& image : audible) {
        images.push_back(image.image);
    }
    return images;
}

TEST(AudibleImages, DirectSoundFirstAndOnlyImagesWithinTheEarlyWindow) {
    const RoomModel room = box(4.0, 5.0, 3.0, plaster_on_masonry);
    const Vector3 source{1.0, 1.5, 1.2};
    const Vector3 listener{3.0, 3.5, 1.6};
    const double earlyEnd = 0.03;
    const std::vector<ImageSource> images = imagesOf(audibleImages(room, source, listener, earlyEnd, 1u));
    ASSERT_GT(images.size(), 20u);
    EXPECT_EQ(images[0].order, 0);
    EXPECT_EQ(images[0].position.x, source.x);
    EXPECT_EQ(images[0].position.y, source.y);
    EXPECT_EQ(images[0].position.z, source.z);
    for (std::size_t i = 1; i < images.size(); ++i) {
        EXPECT_GT(images[i].order, 0);
        // Every reflected image reaches the listener within earlyEnd seconds of travel.
        EXPECT_LE(length(images[i].position - listener) / kSpeedOfSound, earlyEnd);
    }
    // The six first-order images are all there.
    int firstOrder = 0;
    for (const ImageSource& image : images) {
        firstOrder += image.order == 1;
    }
    // One first-order image per face of the box.
    EXPECT_EQ(firstOrder, 6);
}

TEST(AudibleImages, ScatteringMovesReflectionsBySeedButNeverAheadOfTheDirectSound) {
    // A long narrow corridor: its many side reflections arrive just after the
    // direct sound, so scattering can push them ahead of it.
    const RoomModel still = box(0.5, 10.0, 0.5, concrete_sealed, 0.0);
    const RoomModel rough = box(0.5, 10.0, 0.5, concrete_sealed, 0.95);
    const Vector3 source{0.25, 1.0, 0.25};
    const Vector3 listener{0.25, 9.0, 0.25};
    const std::vector<ImageSource> exact = imagesOf(audibleImages(still, source, listener, 0.03, 1u));
    const std::vector<ImageSource> exactOtherSeed =
        imagesOf(audibleImages(still, source, listener, 0.03, 2u));
    const std::vector<ImageSource> moved = imagesOf(audibleImages(rough, source, listener, 0.03, 1u));
    const std::vector<ImageSource> movedOtherSeed =
        imagesOf(audibleImages(rough, source, listener, 0.03, 2u));
    // With a reflective material nothing is dropped, so scattering moves images without changing
    // their count.
    ASSERT_EQ(exact.size(), moved.size());
    ASSERT_EQ(exact.size(), exactOtherSeed.size());
    const double direct = length(source - listener);
    // The direct sound is never moved, even in the rough room.
    EXPECT_EQ(moved[0].position.x, source.x);
    EXPECT_EQ(moved[0].position.y, source.y);
    EXPECT_EQ(moved[0].position.z, source.z);
    int pulledBack = 0;
    for (std::size_t i = 1; i < exact.size(); ++i) {
        // Without scattering the seed has no effect.
        EXPECT_EQ(exact[i].position.x, exactOtherSeed[i].position.x);
        // With scattering each seed moves every reflection differently.
        EXPECT_NE(moved[i].position.x, movedOtherSeed[i].position.x);
        const double distance = length(moved[i].position - listener);
        // No reflection may come closer than the direct path; the 1e-12 relative margin allows for
        // rounding.
        EXPECT_GE(distance, direct * (1.0 - 1e-12));
        // Counts the images held at exactly the direct distance. At least one must exist, so the
        // hold-back is exercised.
        pulledBack += std::abs(distance - direct) < 1e-9;
    }
    EXPECT_GT(pulledBack, 0);
}

TEST(AudibleImages, GainsArePowersOfFaceAndFurnishingFactors) {
    RoomModel room = box(4.0, 5.0, 3.0, gypsum_board);
    room.faceMaterials = {carpet_on_pad, acoustic_tile,  brick_painted,
                          glass_window,  wood_panelling, curtain_light};
    room.extraSurfaces = {{6.0, bedding}, {4.0, curtain_light}};
    const std::vector<AudibleImage> audible = audibleImages(room, {1.0, 1.5, 1.2}, {3.0, 3.5, 1.6}, 0.05, 1u);
    ASSERT_FALSE(audible.empty());
    // The direct sound has hit nothing and is unscaled in every band.
    for (double gain : audible[0].gains) {
        EXPECT_EQ(gain, 1.0);
    }
    // hits[f] is paired with room.faceMaterials[(f + 2) % 6]: the room's list rotated by two.
    const std::array<int, kFaceCount> faceMaterials = {brick_painted, glass_window,  wood_panelling,
                                                       curtain_light, carpet_on_pad, acoustic_tile};
    const BandValues furnishing = furnishingFactors(room);
    for (const AudibleImage& image : audible) {
        for (std::size_t k = 0; k < kBandCount; ++k) {
            double expected = 1.0;
            for (std::size_t f = 0; f < kFaceCount; ++f) {
                expected *=
                    std::pow(reflectionFactor(faceMaterials[f], static_cast<int>(k)), image.image.hits[f]);
            }
            // The furnishing factor applies once per reflection order.
            expected *= std::pow(furnishing[k], image.image.order);
            EXPECT_NEAR(image.gains[k], expected, 1e-15);
        }
    }
}

TEST(AudibleImages, ImagesQuieterThanTheFloorInEveryBandAreDropped) {
    // Furnishing that absorbs more than the faces' area: 0.2236 per order, so
    // order 7 (2.8e-5) stays and order 8 (6.3e-6) goes.
    const RoomModel bare = box(2.0, 2.0, 2.0, concrete_sealed);
    RoomModel room = bare;
    // 40 m² of audience against the box's 24 m² of faces.
    room.extraSurfaces = {{40.0, audience_seated}};
    const Vector3 source{0.5, 0.7, 1.0};
    const Vector3 listener{1.5, 1.2, 1.1};
    int loudest = 0;
    for (const AudibleImage& image : audibleImages(room, source, listener, 0.05, 1u)) {
        loudest = std::max(loudest, image.image.order);
    }
    // The same box without furnishing keeps every image of its window.
    int deepest = 0;
    for (const AudibleImage& image : audibleImages(bare, source, listener, 0.05, 1u)) {
        deepest = std::max(deepest, image.image.order);
    }
    EXPECT_EQ(loudest, 7);
    // Without furnishing, orders beyond 8 still fall inside the same 0.05 s window.
    EXPECT_GT(deepest, 8);
}

TEST(AudibleImages, AnOpenFaceRemovesEveryImageThatHitsIt) {
    RoomModel room = box(4.0, 5.0, 3.0, concrete_sealed);
    room.faceMaterials[1] = open;  // the ceiling
    const std::vector<AudibleImage> audible = audibleImages(room, {1.0, 1.5, 1.2}, {3.0, 3.5, 1.6}, 0.05, 1u);
    ASSERT_GT(audible.size(), 10u);
    for (const AudibleImage& image : audible) {
        // No kept image has touched the open ceiling, whatever its order.
        EXPECT_EQ(image.image.hits[Ceiling], 0);
    }
    int floorOnly = 0;
    for (const AudibleImage& image : audible) {
        floorOnly += image.image.hits[Floor] == 1 && image.image.order == 1;
    }
    // The single floor reflection survives, though its ceiling counterpart is gone.
    EXPECT_EQ(floorOnly, 1);
}

TEST(AudibleImages, DroppedImagesStillTakeTheirStepOfTheScattering) {
    // Furnishing changes the gains only: the same scattered box keeps all its
    // images bare and drops the deep ones furnished, and each image kept in
    // both lies at the very same place.
    const RoomModel bare = box(2.0, 2.0, 2.0, concrete_sealed, 0.6);
    RoomModel furnished = bare;
    furnished.extraSurfaces = {{40.0, audience_seated}};
    const Vector3 source{0.5, 0.7, 1.0};
    const Vector3 listener{1.5, 1.2, 1.1};
    // The same seed 3 and scattering 0.6 in both rooms, so only the gains differ.
    const std::vector<ImageSource> all = imagesOf(audibleImages(bare, source, listener, 0.05, 3u));
    const std::vector<ImageSource> kept = imagesOf(audibleImages(furnished, source, listener, 0.05, 3u));
    // More than half of the bare room's images are dropped, yet over 100 remain to compare.
    ASSERT_LT(kept.size(), all.size() / 2);
    ASSERT_GT(kept.size(), 100u);
    // Generation order holds in both: the kept images are a subsequence of all.
    std::size_t next = 0;
    for (const ImageSource& image : kept) {
        // An image is identified by its hits. The search only moves forward, so a match out of
        // order fails.
        while (next < all.size() && all[next].hits != image.hits) {
            ++next;
        }
        ASSERT_LT(next, all.size());
        // Positions agree exactly only if each dropped image still took its random step. Skipping
        // it would shift every later image's scatter.
        EXPECT_EQ(all[next].position.x, image.position.x);
        EXPECT_EQ(all[next].position.y, image.position.y);
        EXPECT_EQ(all[next].position.z, image.position.z);
        ++next;
    }
}

TEST(FurnishingFactors, FollowTheExtraSurfacesAbsorptionUpTo95Percent) {
    RoomModel room = box(2.0, 2.0, 2.0, concrete_sealed);
    // With no extra surfaces, every band's factor is 1.
    for (double factor : furnishingFactors(room)) {
        EXPECT_EQ(factor, 1.0);
    }
    room.extraSurfaces = {{6.0, bedding}};  // 24 m2 of faces
    const BandValues some = furnishingFactors(room);
    // An amplitude factor, the square root of the energy left: 1 − 6 × 0.2 / 24 = 0.95 in band 0.
    EXPECT_NEAR(some[0], std::sqrt(1.0 - 6.0 * 0.2 / 24.0), 1e-15);
    room.extraSurfaces = {{23.0, audience_seated}, {1.0, 77}};  // 77 reads row 0
    const BandValues most = furnishingFactors(room);
    // The absorption of several surfaces adds before the square root is taken.
    EXPECT_NEAR(most[0], std::sqrt(1.0 - (23.0 * 0.6 + 0.14) / 24.0), 1e-15);
    // In band 4 the summed absorption exceeds the limit, so it is held at 0.95 and the factor is
    // √0.05.
    EXPECT_EQ(most[4], std::sqrt(1.0 - 0.95));
}

}  // namespace
}  // namespace corvane
