#include "convolution/real_transform.h"

#include <map>
#include <mutex>
#include <new>

#include "convolution/aligned_floats.h"

namespace corvane {

namespace {

// FFTW keeps one planner per process, shared by every user of the library:
// another plug-in in the same host planning at the same time as we do would
// corrupt it. FFTW's own planner lock, installed as the library that holds
// this is loaded (before anything here plans), makes every plan made or
// destroyed through the shared library, by anyone, wait its turn.
[[maybe_unused]] const bool plannerThreadSafe = [] {
    fftwf_make_planner_thread_safe();
    return true;
}();

// Guards the cache of plans.
std::mutex plannerLock;

RealTransform plan(int size) {
    // New-array execution needs the planned distance between the real and
    // imaginary parts, which is the one every spectrum here has.
    const auto binStride = AlignedFloats::roundUp(static_cast<std::size_t>(size) / 2 + 1);
    AlignedFloats samples(static_cast<std::size_t>(size)), spectrum(2 * binStride);
    float* re = spectrum.data();
    float* im = re + binStride;
    const fftwf_iodim dimension{.n = size, .is = 1, .os = 1};
    // Estimated plans: planning takes milliseconds instead of seconds, the
    // same size always gets the same plan (and the same results in every
    // process), and measured plans ran the engine no faster.
    constexpr unsigned flags = FFTW_ESTIMATE;
    RealTransform transform;
    transform.size = size;
    transform.forwardPlan =
        fftwf_plan_guru_split_dft_r2c(1, &dimension, 0, nullptr, samples.data(), re, im, flags);
    transform.inversePlan =
        fftwf_plan_guru_split_dft_c2r(1, &dimension, 0, nullptr, re, im, samples.data(), flags);
    if (transform.forwardPlan == nullptr || transform.inversePlan == nullptr) {
        fftwf_destroy_plan(transform.forwardPlan);
        fftwf_destroy_plan(transform.inversePlan);
        throw std::bad_alloc();
    }
    return transform;
}

// The plans made so far, destroyed when the process ends or the module that
// holds them is unloaded (a host unloading the plug-in): by then every engine
// that ran them is gone.
class PlanCache {
public:
    PlanCache() = default;
    PlanCache(const PlanCache&) = delete;
    PlanCache& operator=(const PlanCache&) = delete;
    ~PlanCache() {
        const std::scoped_lock lock(plannerLock);
        for (auto& [size, transform] : transforms_) {
            fftwf_destroy_plan(transform.forwardPlan);
            fftwf_destroy_plan(transform.inversePlan);
        }
    }

    const RealTransform& get(int size) {
        const std::scoped_lock lock(plannerLock);
        // Node-based: references stay valid while other sizes are added.
        auto found = transforms_.find(size);
        if (found == transforms_.end())
            found = transforms_.emplace(size, plan(size)).first;
        return found->second;
    }

private:
    std::map<int, RealTransform> transforms_;
};

}  // namespace

const RealTransform& realTransform(int size) {
    static PlanCache cache;
    return cache.get(size);
}

}  // namespace corvane
