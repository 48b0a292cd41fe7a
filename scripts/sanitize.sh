#!/usr/bin/env bash
# Builds the tests with a sanitizer (scripts/sanitizer-build.sh) and runs them;
# any report fails the run.
#
#   sanitize.sh address   the whole suite under AddressSanitizer, LeakSanitizer
#                         and UndefinedBehaviorSanitizer
#   sanitize.sh thread    the threading tests under ThreadSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs="${CORVANE_JOBS:-$(nproc)}"
mode="${1:-}"
suppressions="$root/tests/sanitizers"
# shellcheck source=virtual-display.sh
source "$root/scripts/virtual-display.sh"

symbolizer=$(command -v llvm-symbolizer-16 || echo /usr/lib/llvm-16/bin/llvm-symbolizer)
export ASAN_SYMBOLIZER_PATH="$symbolizer" TSAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

case "$mode" in
address)
    build=$(bash "$root/scripts/sanitizer-build.sh" address)
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
    ;;
thread)
    build=$(bash "$root/scripts/sanitizer-build.sh" thread \
        corvane_core_tests corvane_plugin_tests corvane_host_tests)
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:print_suppressions=0"
    # The tests where threads meet: the tests of the plug-in's code (each
    # processor runs a render thread beside the audio thread), the stress tests
    # through the bundle, and the core's renders on several threads at once.
    # The sweep through all 190 spaces is left to the other runs: it renders
    # every space twice, and its threads are those of the stress tests.
    tests="$build/tests"
    "$tests/corvane_core_tests" \
        --gtest_filter='RealFft.*SeveralThreads*:RenderImpulseResponse.*OnAnyThread'
    # The idle passes at 192 kHz render on the calling thread with the render
    # thread stopped: no threads meet, and the renders take minutes here; nor
    # do they in the mono detection's hours of input, which the address run
    # checks for overflows.
    "$tests/corvane_plugin_tests" \
        --gtest_filter='-EngineTest.AtHighRatesTheIdlePassesEndAndKeepTheLoadedResponse:MonoDetection.*'
    # Through the bundle, the framework's VST3 wrapper destroys a
    # MessageManagerLock's mutex while it is held (tsan.supp). That leaves
    # stale entries in the runtime's lock-order bookkeeping until they
    # overflow it and the runtime hangs in its own check: lock-order
    # inversions are looked for in process only; races are reported here too.
    # The hosted reverb's tests hand responses over, live and offline; the
    # teardown test deletes instances from the host's message loop; the
    # realtime test has the message thread follow the handles beside the audio.
    TSAN_OPTIONS="$TSAN_OPTIONS:detect_deadlocks=0" \
        "$tests/corvane_host_tests" \
        --gtest_filter='StressHost.*:HostedReverb.*:HostTeardown.*:HostRealtime.*:-StressHost.EverySpaceIsReachedAndHeard'
    ;;
*)
    echo "usage: sanitize.sh address|thread" >&2
    exit 2
    ;;
esac
