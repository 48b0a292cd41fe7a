/*
 * Makes the switch report its held state to hosts, exactly 0 or 1.
 */
#include "parameters/switch_parameter.h"

namespace corvane {

float SwitchParameter::getValue() const {
    return get() ? 1.0f : 0.0f;
}

}  // namespace corvane
