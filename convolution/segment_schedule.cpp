#include "convolution/segment_schedule.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

/// Relative costs, in products of one bin: a real transform of size 2N costs
/// about as much as this many times N products (measured with FFTW's measured
/// plans on this project's machines, to within a factor of two).
double transformCost(int partitionSize) {
    return 0.4 * std::log2(2.0 * partitionSize) * partitionSize;
}

}  // namespace

SegmentSchedule scheduleSegment(const Segment& segment, int steps, const ConvolutionLayout& layout) {
    SegmentSchedule schedule;
    const int paths = static_cast<int>(layout.paths.size());
    for (int partition = 1; partition < segment.partitions; ++partition)
        for (int path = 0; path < paths; ++path)
            schedule.items.push_back({SegmentWork::Multiply, path, partition});
    for (int input = 0; input < layout.inputs; ++input)
        schedule.items.push_back({SegmentWork::Forward, input, 0});
    for (int path = 0; path < paths; ++path)
        schedule.items.push_back({SegmentWork::Multiply, path, 0});
    for (int output = 0; output < layout.outputs; ++output)
        schedule.items.push_back({SegmentWork::Inverse, output, 0});

    const auto cost = [&](const WorkItem& item) {
        return item.kind == SegmentWork::Multiply ? static_cast<double>(segment.partitionSize)
                                                  : transformCost(segment.partitionSize);
    };
    double total = 0.0;
    for (const auto& item : schedule.items)
        total += cost(item);

    // An item goes to the step where the work before it ends, so each step
    // takes about total / steps.
    schedule.stepStart.assign(static_cast<std::size_t>(steps) + 1, static_cast<int>(schedule.items.size()));
    schedule.stepStart[0] = 0;
    double before = 0.0;
    int step = 0;
    for (int i = 0; i < static_cast<int>(schedule.items.size()); ++i) {
        const int due = std::min(steps - 1, static_cast<int>(before / total * steps));
        while (step < due)
            schedule.stepStart[static_cast<std::size_t>(++step)] = i;
        before += cost(schedule.items[static_cast<std::size_t>(i)]);
    }
    return schedule;
}

}  // namespace corvane
