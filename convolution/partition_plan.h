#pragma once

#include <vector>

namespace corvane {

/// How a response is cut into partitions: a direct head, a head of small
/// partitions, then segments of partitions growing by a factor up to a largest
/// size. Sizes are powers of two.
struct PlanShape {
    /// Taps convolved directly in time, and the size of the head's partitions
    /// (the engine's internal block).
    int basePartition = 64;
    int growth = 8;
    int maxPartition = 8192;
};

/// A run of equal partitions: taps [offset, offset + partitionSize * partitions).
struct Segment {
    int partitionSize = 0;
    int partitions = 0;
    int offset = 0;
};

/// The partitions of one response length. Every segment after the first starts
/// at least two partitions of its own size in: its work for one block of input
/// is spread over the next block's duration and is still ready in time.
struct PartitionPlan {
    int basePartition = 0;
    /// Taps convolved directly: the first basePartition, or fewer for a shorter response.
    int directTaps = 0;
    std::vector<Segment> segments;

    int largestPartition() const { return segments.empty() ? basePartition : segments.back().partitionSize; }
    /// One past the last tap the segments cover.
    int coveredLength() const;
};

PartitionPlan planPartitions(int length, const PlanShape& shape = {});

/// The shape for responses at a sample rate: the largest partition grows with
/// the rate, so that a second of response takes about as many partitions at
/// every rate and the cost per second of audio grows with the rate, not with
/// its square.
PlanShape planShapeFor(double sampleRate);

}  // namespace corvane
