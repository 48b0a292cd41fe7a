#pragma once

#include "plugin/render_request.h"
#include "renderer/records.h"
#include "renderer/render_stop.h"

namespace corvane {

/// The finished response a request asks for, rendered on the calling thread:
/// two channels for one source; for two stage sources six channels (the centre
/// pair, the left stage pair, the right stage pair), the centre source
/// rendered on a worker thread while the calling thread renders the stage (or
/// after it on the calling thread, when no thread can be started).
/// A room of the user's own is rendered as its settings say, with the current
/// model, at the request's rate. A stopped render gives no channels.
ImpulseResponse renderRequestedResponse(const RenderRequest& request, const RenderStop& stop = {});

}  // namespace corvane
