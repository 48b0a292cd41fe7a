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

}  // namespace corvane
