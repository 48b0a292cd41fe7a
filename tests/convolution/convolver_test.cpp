#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include "convolution/convolver.h"

namespace corvane {
namespace {

using Signal = std::vector<float>;

Signal noise(int length, unsigned seed, double decaySamples = 0.0) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Signal signal(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        const double envelope = decaySamples > 0.0 ? std::exp(-i / decaySamples) : 1.0;
        signal[static_cast<std::size_t>(i)] =
            static_cast<float>(static_cast<double>(uniform(random)) * envelope);
    }
    return signal;
}

/// One output sample of the direct convolution, in double precision.
double directSample(const Signal& input, const Signal& response, std::int64_t t) {
    double sum = 0.0;
    const auto last = std::min<std::int64_t>(t, static_cast<std::int64_t>(input.size()) - 1);
    for (std::int64_t k = std::max<std::int64_t>(0, t - static_cast<std::int64_t>(response.size()) + 1);
         k <= last; ++k)
        sum += static_cast<double>(input[static_cast<std::size_t>(k)]) *
               static_cast<double>(response[static_cast<std::size_t>(t - k)]);
    return sum;
}

std::unique_ptr<LoadedResponse> load(const ConvolutionLayout& layout,
                                     const std::vector<const Signal*>& channels, std::uint64_t generation = 1,
                                     const PlanShape& shape = {}) {
    ResponseSource source;
    source.layout = layout;
    for (const auto* channel : channels)
        source.channels.push_back(channel->data());
    source.length = static_cast<int>(channels.front()->size());
    source.generation = generation;
    source.shape = shape;
    return loadResponse(source);
}

ConvolutionLayout mono() {
    return {.inputs = 1, .outputs = 1, .paths = {{.input = 0, .output = 0}}};
}

/// Block sizes that cycle through odd and even sizes around the base partition.
const std::vector<int> mixedBlocks = {1, 63, 64, 65, 7, 500, 4096, 2, 129, 3000};

/// Runs one input through the engine in blocks taken in turn from the list.
Signal run(Convolver& engine, const Signal& input, int total, const std::vector<int>& blocks) {
    Signal padded = input;
    padded.resize(static_cast<std::size_t>(total), 0.0f);
    Signal out(static_cast<std::size_t>(total));
    std::size_t next = 0;
    for (int done = 0; done < total;) {
        const int n = std::min(blocks[next++ % blocks.size()], total - done);
        const float* in[] = {padded.data() + done};
        float* outs[] = {out.data() + done};
        engine.process(in, outs, n);
        done += n;
    }
    return out;
}

struct Case {
    const char* name;
    int length;
    /// The rate whose partition plan the response is cut by.
    double rate = 48000.0;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ConvolverAccuracy : public ::testing::TestWithParam<Case> {};

// A short burst of noise through responses of every shape the plan takes,
// at every block size: the output matches the direct convolution within 1e-5
// of its peak, checked densely where partitions and segments meet and
// sparsely elsewhere; every block size gives the same bits.
TEST_P(ConvolverAccuracy, MatchesDirectConvolutionAtEveryBlockSize) {
    const auto [name, length, rate] = GetParam();
    const auto shape = planShapeFor(rate);
    const auto response = noise(length, 11, 0.3 * length);
    const auto input = noise(1500, 5);
    const int total = length + static_cast<int>(input.size()) + 64;

    std::vector<std::int64_t> checked;
    for (std::int64_t t = 0; t < total; t += 97)
        checked.push_back(t);
    const auto plan = planPartitions(length, shape);
    for (const auto& segment : plan.segments)
        for (int edge : {segment.offset, segment.offset + segment.partitionSize})
            for (std::int64_t t = edge - 70; t < edge + 1600; ++t)
                if (t >= 0 && t < total)
                    checked.push_back(t);
    for (std::int64_t t = std::max(0, length - 100); t < total; ++t)
        checked.push_back(t);
    std::vector<double> expected;
    double peak = 0.0;
    for (auto t : checked) {
        expected.push_back(directSample(input, response, t));
        peak = std::max(peak, std::abs(expected.back()));
    }

    Signal first;
    // The mixed list holds every size; the longest response, costly at CI's
    // pace under the sanitizers, runs it beside one plain size.
    std::vector<std::vector<int>> blockLists = {{1}, {7}, {64}, {512}, {4096}, mixedBlocks};
    if (length > 1000000)
        blockLists = {{512}, mixedBlocks};
    for (const auto& blocks : blockLists) {
        SCOPED_TRACE(::testing::Message() << name << ", first block " << blocks.front());
        Convolver engine;
        engine.install(load(mono(), {&response}, 1, shape));
        const auto out = run(engine, input, total, blocks);
        double worst = 0.0;
        for (std::size_t i = 0; i < checked.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<double>(out[static_cast<std::size_t>(checked[i])]) -
                                             expected[i]));
        EXPECT_LE(worst, 1e-5 * peak);
        if (first.empty())
            first = out;
        else
            EXPECT_TRUE(out == first) << "the output depends on the block size";
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ConvolverAccuracy,
                         ::testing::Values(Case{"one sample", 1}, Case{"one partition less one", 63},
                                           Case{"one partition and one", 65}, Case{"0.7 s", 33600},
                                           Case{"12 s", 576000}, Case{"12 s at 192 kHz", 2304000, 192000.0}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return "length_" + std::to_string(param.param.length);
                         });

// Silence in the input costs little: silent blocks are neither transformed
// nor multiplied, and once everything the engine holds is zero it only counts
// time. Through a burst, a silence longer than that and a second burst, the
// output is the convolution at every block size with the same bits, exactly
// silent once the first burst has rung out, and the engine says it rests from
// its rest span after the burst until the next sound.
TEST(Convolver, SilenceBetweenSoundsIsExactAndRests) {
    const int length = 33600;
    const auto response = noise(length, 11, 0.3 * length);
    const auto plan = planPartitions(length);
    const int restSpan = plan.coveredLength() + 4 * plan.largestPartition();
    const int burst = 1500, secondAt = burst + restSpan + 7000;
    Signal input = noise(burst, 5);
    input.resize(static_cast<std::size_t>(secondAt), 0.0f);
    const auto second = noise(burst, 6);
    input.insert(input.end(), second.begin(), second.end());
    const int total = static_cast<int>(input.size()) + length + 64;

    std::vector<double> expected;
    std::vector<std::int64_t> checked;
    double peak = 0.0;
    for (std::int64_t t = 0; t < total; t += 53) {
        checked.push_back(t);
        expected.push_back(directSample(input, response, t));
        peak = std::max(peak, std::abs(expected.back()));
    }

    Signal first;
    for (const auto& blocks : std::vector<std::vector<int>>{{1}, {64}, {512}, {4096}, mixedBlocks}) {
        SCOPED_TRACE(::testing::Message() << "first block " << blocks.front());
        Convolver engine;
        engine.install(load(mono(), {&response}));
        const auto out = run(engine, input, total, blocks);
        for (std::size_t i = 0; i < checked.size(); ++i)
            ASSERT_NEAR(out[static_cast<std::size_t>(checked[i])], expected[i], 1e-5 * peak) << checked[i];
        EXPECT_TRUE(std::all_of(out.begin() + burst + plan.coveredLength() + 3 * plan.largestPartition(),
                                out.begin() + secondAt, [](float x) { return x == 0.0f; }));
        if (first.empty())
            first = out;
        else
            EXPECT_TRUE(out == first) << "the output depends on the block size";
    }

    Convolver engine;
    engine.install(load(mono(), {&response}));
    EXPECT_TRUE(engine.atRest());  // nothing heard yet
    run(engine, input, burst + restSpan - 64, {64});
    EXPECT_FALSE(engine.atRest());
    Signal rest(static_cast<std::size_t>(secondAt - burst - restSpan + 64), 0.0f);
    run(engine, rest, static_cast<int>(rest.size()), {64});
    EXPECT_TRUE(engine.atRest());
    const Signal click = {1.0f};
    run(engine, click, 1, {1});
    EXPECT_FALSE(engine.atRest());
}

// Skipping silence at rest is processing it: the sound after it comes out in
// the same bits.
TEST(Convolver, SkippingSilenceAtRestIsProcessingIt) {
    const auto response = noise(20000, 12, 5000.0);
    const auto sound = noise(3000, 7);
    const int restSpan = [&] {
        const auto plan = planPartitions(20000);
        return plan.coveredLength() + 4 * plan.largestPartition();
    }();
    Signal silence(static_cast<std::size_t>(restSpan), 0.0f);

    Convolver worked, skipped;
    for (auto* engine : {&worked, &skipped}) {
        engine->install(load(mono(), {&response}));
        run(*engine, sound, static_cast<int>(sound.size()), {256});
        run(*engine, silence, restSpan, {256});
        ASSERT_TRUE(engine->atRest());
    }
    run(worked, silence, 777 + 3 * 4096, {777, 4096});
    skipped.skipSilence(777);
    for (int i = 0; i < 3; ++i)
        skipped.skipSilence(4096);
    EXPECT_TRUE(run(worked, sound, 30000, {333}) == run(skipped, sound, 30000, {333}));
}

// The stage form: three inputs, each transformed once, into two outputs with
// a gain per path.
TEST(Convolver, ThreeInputsIntoTwoOutputsSumTheirPaths) {
    const int length = 20000;
    std::vector<Signal> responses;
    for (unsigned seed = 0; seed < 6; ++seed)
        responses.push_back(noise(length, 20 + seed, 4000.0));
    std::vector<Signal> inputs;
    for (unsigned seed = 0; seed < 3; ++seed)
        inputs.push_back(noise(700, 40 + seed));
    ConvolutionLayout layout{.inputs = 3, .outputs = 2, .paths = {}};
    for (int path = 0; path < 6; ++path)
        layout.paths.push_back({.input = path / 2, .output = path % 2, .gain = 0.5f + 0.25f * path});

    std::vector<const Signal*> channels;
    for (const auto& response : responses)
        channels.push_back(&response);
    Convolver engine;
    engine.install(load(layout, channels));

    const int total = length + 800;
    for (auto& input : inputs)
        input.resize(static_cast<std::size_t>(total), 0.0f);
    std::vector<Signal> outs(2, Signal(static_cast<std::size_t>(total)));
    for (int done = 0; done < total; done += 333) {
        const int n = std::min(333, total - done);
        const float* in[] = {inputs[0].data() + done, inputs[1].data() + done, inputs[2].data() + done};
        float* out[] = {outs[0].data() + done, outs[1].data() + done};
        engine.process(in, out, n);
    }

    for (int output = 0; output < 2; ++output) {
        std::vector<double> expected;
        double peak = 0.0;
        for (std::int64_t t = 0; t < total; t += 13) {
            double sum = 0.0;
            for (int path = output; path < 6; path += 2)
                sum += static_cast<double>(layout.paths[static_cast<std::size_t>(path)].gain) *
                       directSample(inputs[static_cast<std::size_t>(path / 2)],
                                    responses[static_cast<std::size_t>(path)], t);
            expected.push_back(sum);
            peak = std::max(peak, std::abs(sum));
        }
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(static_cast<double>(outs[static_cast<std::size_t>(output)][i * 13]), expected[i],
                        1e-5 * peak)
                << i * 13;
    }
}

// A new response is taken up at the next call and starts from silence: what
// came in before is not heard through it, and the engine reports it. Reset
// silences the history the same way.
TEST(Convolver, ANewResponseOrAResetStartsFromSilence) {
    const auto first = noise(30000, 1, 8000.0);
    const auto second = noise(30000, 2, 8000.0);
    const auto before = noise(40000, 3);
    const auto after = noise(40000, 4);

    Convolver fresh;
    fresh.install(load(mono(), {&second}, 8));
    const auto expected = run(fresh, after, 40000, {256});

    Convolver engine;
    EXPECT_EQ(engine.heldGeneration(), 0u);
    engine.install(load(mono(), {&first}, 7));
    run(engine, before, 40000, {256});
    EXPECT_EQ(engine.heldGeneration(), 7u);
    engine.install(load(mono(), {&second}, 8));
    EXPECT_EQ(engine.heldGeneration(), 7u);  // not until the audio thread takes it up
    EXPECT_TRUE(run(engine, after, 40000, {256}) == expected);
    EXPECT_EQ(engine.heldGeneration(), 8u);
    EXPECT_EQ(engine.heldLength(), 30000);

    run(engine, before, 40000, {256});
    engine.reset();
    EXPECT_TRUE(run(engine, after, 40000, {256}) == expected);
}

// An offered response the audio thread never took up is replaced by the next
// one; one it let go is freed by the loading thread's next install.
TEST(Convolver, TakesUpOnlyWhatTheLoadingThreadCanFreeLater) {
    const auto a = noise(100, 1), b = noise(100, 2), c = noise(100, 3);
    Convolver engine;
    Signal block(64), out(64);
    const float* in[] = {block.data()};
    float* outs[] = {out.data()};

    engine.install(load(mono(), {&a}, 1));
    engine.install(load(mono(), {&b}, 2));
    engine.process(in, outs, 64);
    EXPECT_EQ(engine.heldGeneration(), 2u);

    engine.install(load(mono(), {&c}, 3));
    engine.process(in, outs, 64);
    EXPECT_EQ(engine.heldGeneration(), 3u);  // b was let go; nothing held a
    auto d = load(mono(), {&a}, 4);
    engine.install(std::move(d));  // collects b first
    engine.process(in, outs, 64);
    EXPECT_EQ(engine.heldGeneration(), 4u);
}

#if defined(__SSE__)
// Decaying tails reach denormal numbers, which are slow on the vector units:
// inside process they count as zero, and the caller's mode is kept outside.
TEST(Convolver, FlushesDenormalsWhileItProcesses) {
    const Signal response = {1.0f};
    Convolver engine;
    engine.install(load(mono(), {&response}));
    volatile float denormal = 1e-39f;
    const Signal input(64, static_cast<float>(denormal));
    Signal out(64, 1.0f);
    const float* in[] = {input.data()};
    float* outs[] = {out.data()};
    engine.process(in, outs, 64);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float sample) { return sample == 0.0f; }));
    EXPECT_NE(denormal * 1.0f, 0.0f);
}
#endif

TEST(PartitionPlan, SegmentsGrowAndStartTwoOfTheirPartitionsIn) {
    const auto plan = planPartitions(576000);
    EXPECT_EQ(plan.largestPartition(), PlanShape{}.maxPartition);
    EXPECT_EQ(plan.directTaps, 64);
    ASSERT_GE(plan.segments.size(), 2u);
    EXPECT_EQ(plan.segments.front().offset, plan.basePartition);
    EXPECT_GE(plan.coveredLength(), 576000);
    for (std::size_t s = 1; s < plan.segments.size(); ++s) {
        const auto& before = plan.segments[s - 1];
        const auto& segment = plan.segments[s];
        EXPECT_EQ(segment.offset, before.offset + before.partitions * before.partitionSize);
        EXPECT_GE(segment.offset, 2 * segment.partitionSize);
        EXPECT_GT(segment.partitionSize, before.partitionSize);
    }
    EXPECT_EQ(planPartitions(1).segments.size(), 0u);
    EXPECT_EQ(planPartitions(65).segments.size(), 1u);
}

// The same seconds of response take about as many of the largest partitions
// at every rate, so that the work per second of audio grows with the rate
// rather than its square.
TEST(PartitionPlan, TheLargestPartitionsCoverAboutTheSameTimeAtEveryRate) {
    const auto largestCount = [](double rate) {
        const auto plan = planPartitions(static_cast<int>(12.0 * rate), planShapeFor(rate));
        return plan.segments.back().partitions;
    };
    const int at48 = largestCount(48000.0);
    for (const double rate : {44100.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
        EXPECT_LE(largestCount(rate), at48 * 3 / 2) << rate;
        EXPECT_GE(largestCount(rate), at48 * 2 / 3) << rate;
    }
}

}  // namespace
}  // namespace corvane
