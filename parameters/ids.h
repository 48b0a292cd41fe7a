#pragma once

namespace corvane::ids {

// The identifiers hosts, saved states and the tool know the parameters by, in
// the order the layout adds them. Each parameter is declared by its row in
// layout.cpp and reached through its typed reference in parameter_set.h.
inline constexpr const char* scene = "scene";
inline constexpr const char* distance = "distance";
inline constexpr const char* size = "size";
inline constexpr const char* decay = "decay";
inline constexpr const char* facing = "facing";
inline constexpr const char* mode = "mode";
inline constexpr const char* mix = "mix";
inline constexpr const char* predelay = "predelay";
inline constexpr const char* width = "width";
inline constexpr const char* lowcut = "lowcut";
inline constexpr const char* highcut = "highcut";
inline constexpr const char* output = "output";
inline constexpr const char* modelversion = "modelversion";
inline constexpr const char* category = "category";
inline constexpr const char* categoryposition = "categoryposition";
inline constexpr const char* roominfo = "roominfo";
inline constexpr const char* character = "character";
inline constexpr const char* predelaysync = "predelaysync";
inline constexpr const char* tailmod = "tailmod";
inline constexpr const char* tailmodrate = "tailmodrate";
inline constexpr const char* crossfeed = "crossfeed";
inline constexpr const char* duck = "duck";
inline constexpr const char* duckthreshold = "duckthreshold";
inline constexpr const char* duckrelease = "duckrelease";
inline constexpr const char* diffusion = "diffusion";
inline constexpr const char* taildamping = "taildamping";
inline constexpr const char* earlylate = "earlylate";
inline constexpr const char* listenerheight = "listenerheight";
inline constexpr const char* sourceelevation = "sourceelevation";
inline constexpr const char* sourcedirectivity = "sourcedirectivity";
inline constexpr const char* headsize = "headsize";
inline constexpr const char* freeze = "freeze";
inline constexpr const char* randomspace = "randomspace";
inline constexpr const char* stereoinput = "stereoinput";
inline constexpr const char* stagewidth = "stagewidth";

/// Every parameter carries this version hint.
inline constexpr int versionHint = 1;

}  // namespace corvane::ids
