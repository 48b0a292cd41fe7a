#include "convolution/partition_plan.h"

#include <algorithm>

namespace corvane {

namespace {

int partitionsToCover(int from, int to, int size) {
    return (to - from + size - 1) / size;
}

}  // namespace

int PartitionPlan::coveredLength() const {
    if (segments.empty())
        return directTaps;
    const auto& last = segments.back();
    return last.offset + last.partitionSize * last.partitions;
}

PartitionPlan planPartitions(int length, const PlanShape& shape) {
    PartitionPlan plan;
    plan.basePartition = shape.basePartition;
    plan.directTaps = std::clamp(length, 0, shape.basePartition);

    int offset = shape.basePartition;
    int size = shape.basePartition;
    while (offset < length) {
        const int next = std::min(size * shape.growth, shape.maxPartition);
        // Enough partitions of this size to reach twice the next size, where
        // the next segment may begin; the largest size runs to the end.
        int count = partitionsToCover(offset, length, size);
        if (next > size)
            count = std::min(count, std::max(1, partitionsToCover(offset, 2 * next, size)));
        plan.segments.push_back({.partitionSize = size, .partitions = count, .offset = offset});
        offset += count * size;
        size = next;
    }
    return plan;
}

PlanShape planShapeFor(double sampleRate) {
    PlanShape shape;
    // Chosen by measuring the cathedral's stage response at 44.1, 48, 96 and
    // 192 kHz (bench/plugin/engine_bench.cpp): doubling the largest
    // partition for each doubling of the rate above 48 kHz.
    for (double rate = 48000.0 * 1.5; rate <= sampleRate; rate *= 2.0)
        shape.maxPartition *= 2;
    return shape;
}

}  // namespace corvane
