#pragma once

namespace corvane {

/// Pre-delay in milliseconds: the free setting, or the note value of a sync
/// entry at the host tempo (120 bpm when the tempo is not positive), at most
/// maxPreDelayMs.
float preDelayMilliseconds(int syncEntry, float freeMs, float tempo);

}  // namespace corvane
