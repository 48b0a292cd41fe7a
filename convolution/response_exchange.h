#pragma once

#include <atomic>
#include <memory>

#include "convolution/loaded_response.h"

namespace corvane {

/// Hands loaded responses from a loading thread to the audio thread and the
/// ones it lets go back, without locks: one slot each way. The audio thread
/// never frees: a response it lets go waits in the return slot until the
/// loading thread collects it.
class ResponseExchange {
public:
    ResponseExchange() = default;
    ~ResponseExchange();
    ResponseExchange(const ResponseExchange&) = delete;
    ResponseExchange& operator=(const ResponseExchange&) = delete;

    /// Loading thread: offers a response in place of any offered one not yet
    /// taken up (freed here), after collecting the one let go.
    void offer(std::unique_ptr<LoadedResponse> response);
    /// Loading thread: frees the response the audio thread let go, if any.
    void collect();

    /// Audio thread: takes the offered response up in exchange for the held
    /// one, or gives nullptr and keeps the held one when nothing is offered
    /// or the last response let go has not been collected yet.
    LoadedResponse* swap(LoadedResponse* held) noexcept;

private:
    std::atomic<LoadedResponse*> offered{nullptr};
    std::atomic<LoadedResponse*> returned{nullptr};
};

}  // namespace corvane
