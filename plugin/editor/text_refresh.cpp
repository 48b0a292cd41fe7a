/*
 * Calls the given refresh function every 40 ms on the message thread until it is destroyed.
 */
#include "plugin/editor/text_refresh.h"

namespace corvane {

TextRefresh::TextRefresh(std::function<void()> refresh) : refreshAll(std::move(refresh)) {
    startTimer(intervalMs);
}

TextRefresh::~TextRefresh() {
    stopTimer();
}

void TextRefresh::timerCallback() {
    refreshAll();
}

}  // namespace corvane
