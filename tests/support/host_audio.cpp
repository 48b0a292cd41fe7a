/*
 * Drives a processor the way a host's audio thread does, and checks the result. AudioThread's
 * constructor starts run on its own thread, which feeds noise blocks through processBlock with the
 * allocation and lock traps unpaused only around that call. It publishes output statistics in
 * atomics that the test thread polls. Once stop clears running and joins, run has copied what the
 * traps caught into vectors the test reads. LockTally and expectSoundAndRealtimeSafe consume those
 * vectors.
 */
#include "support/host_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace corvane::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void edit(juce::AudioProcessorParameter& parameter, float normalised) {
    // The gesture brackets the change as a host does for a user's drag; automation played in run
    // sets values without one.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalised);
    parameter.endChangeGesture();
}

AudioThread::AudioThread(juce::AudioProcessor& target, Settings chosen)
    : processor(target), settings(std::move(chosen)) {
    // Every other member is declared before thread, so processor, settings and the atomics are
    // initialised before run starts using them.
    thread = std::thread([this] { run(); });
}

AudioThread::~AudioThread() {
    stop();
}

void AudioThread::stop() {
    // Clearing running ends run's loop after its current block; the joinable check lets stop run
    // again from the destructor, and the join makes the vectors written at the end of run visible
    // here.
    running = false;
    if (thread.joinable())
        thread.join();
}

void AudioThread::playFor(long more) const {
    const long target = blocks() + more;
    // Also gives up once running is cleared, so the wait cannot outlast a stopped thread.
    while (blocks() < target && running)
        pumpMessages(2ms);
}

void AudioThread::run() {
    // One buffer sized for the largest block, and at least one sample, is reused as every block's
    // storage, so no audio memory is made per block.
    const int largest = *std::max_element(settings.blockSizes.begin(), settings.blockSizes.end());
    juce::AudioBuffer<float> storage(2, std::max(largest, 1));
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    // A fixed seed gives the same noise and automation on each run.
    juce::Random random(0x5EED);
    const auto& parameters = processor.getParameters();
    // At least one channel gets noise, even for a processor that reports no inputs.
    const int inputs = std::max(1, processor.getTotalNumInputChannels());
    std::size_t turn = 0;
    auto due = Clock::now();

    // The traps count only the thread that constructs them, so they are built here and paused at
    // once; only processBlock is watched.
    AllocationTrap allocationTrap;
    LockTrap lockTrap;
    const auto pauseTraps = [&] {
        allocationTrap.pause();
        lockTrap.pause();
    };
    const auto resumeTraps = [&] {
        allocationTrap.resume();
        lockTrap.resume();
    };
    pauseTraps();
    while (running) {
        const int n = settings.blockSizes[turn++ % settings.blockSizes.size()];
        // Refers to storage's channels with n samples; no samples are copied.
        juce::AudioBuffer<float> block(storage.getArrayOfWritePointers(), 2, n);
        block.clear();
        for (int c = 0; c < inputs; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample(c, i, random.nextFloat() * 2.0f - 1.0f);
        // Runs while the traps are paused, so only what processBlock does is judged; e.g. with
        // automationEvery 4, blocks 0, 4, 8 and so on each set one of the first automated
        // parameters.
        if (settings.automationEvery > 0 && blockCount % settings.automationEvery == 0)
            parameters[random.nextInt(settings.automated)]->setValueNotifyingHost(random.nextFloat());

        midi.clear();
        resumeTraps();
        processor.processBlock(block, midi);
        pauseTraps();

        double sum = 0.0;
        float blockPeak = 0.0f;
        bool blockFinite = true;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) {
                const float v = block.getSample(c, i);
                blockFinite = blockFinite && std::isfinite(v);
                blockPeak = std::max(blockPeak, std::abs(v));
                sum += static_cast<double>(v) * static_cast<double>(v);
            }
        if (!blockFinite)
            finite = false;
        // A load then a store rather than an atomic update: only this thread writes these, so
        // readers still see a running maximum and sum.
        outputPeak = std::max(outputPeak.load(), blockPeak);
        outputEnergy = outputEnergy.load() + sum;
        sampleCount += n;
        ++blockCount;

        // Each block's due time advances by its length at a quarter of real time: 512 samples at
        // 48000 Hz is about 10.7 ms of audio, so about 2.7 ms. A thread that falls behind restarts
        // its schedule from now instead of racing to catch up.
        due += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(std::max(n, 1)) / settings.sampleRate / 4.0));
        if (due > Clock::now())
            std::this_thread::sleep_until(due);
        else
            due = Clock::now();
    }
    // Read here, with the traps still alive, because their state belongs to this thread.
    allocationSites = allocationTrap.sites();
    lockSites = lockTrap.sites();
}

LockTally::~LockTally() {
    std::cout << "Locks accepted on the audio thread in " << blocks << " blocks:\n";
    for (const auto& [where, count] : counts)
        std::cout << "  " << count << "  " << where << "\n";
}

void LockTally::add(const AudioThread& audio, const std::function<std::string(const LockSite&)>& where) {
    blocks += audio.blocks();
    for (const auto& site : audio.locks()) {
        // Sites are keyed by side, taker and the plug-in frame they were reached from, so the same
        // lock seen on several threads adds into one count; blocks sums across threads for the
        // printed heading.
        auto key = where(site) + site.taker;
        if (!site.reachedFrom.empty())
            key += "  <- " + site.reachedFrom;
        counts[key] += site.count;
    }
}

void expectSoundAndRealtimeSafe(const AudioThread& audio,
                                const std::function<bool(const AllocationSite&)>& counts,
                                const std::function<bool(const LockSite&)>& accepted) {
    EXPECT_TRUE(audio.allFinite());
    EXPECT_LT(audio.peak(), peakLimit);
    for (const auto& site : audio.allocations())
        if (counts(site))
            ADD_FAILURE() << site.count << " allocation(s) or release(s) on the audio thread:\n"
                          << toText(site.frames);
    for (const auto& site : audio.locks())
        if (!accepted || !accepted(site))
            ADD_FAILURE() << "locked on the audio thread: " << describe({site});
}

}  // namespace corvane::testing
