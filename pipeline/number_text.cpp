/*
 * Formats a number with six significant digits in the stream's default notation.
 */
#include "pipeline/number_text.h"

#include <sstream>

namespace corvane {

std::string formatNumber(double value) {
    std::ostringstream text;
    text.precision(6);
    text << value;
    return text.str();
}

}  // namespace corvane
