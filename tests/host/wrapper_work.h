#pragma once

#include "support/allocation_trap.h"
#include "support/lock_trap.h"

namespace corvane::host {

// Through the bundle, the traps armed around a host's processBlock call see
// the VST3 wrappers' work as well as the plug-in's: the test's host (the
// framework's VST3 hosting) and the framework's VST3 client in the bundle.

/// Whether an allocation or release was the plug-in's: made by code in the
/// bundle, and not the dynamic loader's.
bool isPluginAllocation(const testing::AllocationSite& site);

/// Whether a lock is one of the wrappers' own, taken around the plug-in's
/// processBlock and never inside it: the only locks the audio thread may take.
bool isWrapperLockAroundProcessBlock(const testing::LockSite& site);

}  // namespace corvane::host
