#pragma once

#include <vector>

#include "convolution/convolution_layout.h"
#include "convolution/partition_plan.h"

namespace corvane {

enum class SegmentWork { Multiply, Forward, Inverse };

/// One piece of a segment's work for one block of input: a path's product
/// with one partition, one input's forward transform, or one output's
/// inverse transform.
struct WorkItem {
    SegmentWork kind = SegmentWork::Multiply;
    /// The path, input or output.
    int index = 0;
    int partition = 0;
};

/// A segment's work for one block of its input, cut into the steps (internal
/// blocks) of the block's duration so that no step carries much more than
/// its share. Products with older input spectra come first, then the forward
/// transforms, the products with the newest spectra, and the inverse
/// transforms last.
struct SegmentSchedule {
    std::vector<WorkItem> items;
    /// Step s runs items[stepStart[s]] up to items[stepStart[s + 1]].
    std::vector<int> stepStart;
};

SegmentSchedule scheduleSegment(const Segment& segment, int steps, const ConvolutionLayout& layout);

}  // namespace corvane
