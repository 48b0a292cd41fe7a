#include <cstdio>
#include <string>

#include "catalogue/categories.h"
#include "catalogue/spaces.h"
#include "parameters/room_texts.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"

namespace corvane::cli {

namespace {

constexpr const char* kHelp = R"(Usage: corvane spaces

Lists the 190 spaces by category: each space's index, its name, and its room
information (dimensions and decay time at the room's own size).

Either the index or the name picks a space in 'corvane render' and in
'corvane process --set scene=NAME'.
)";

}  // namespace

std::string spacesHelp() {
    return kHelp;
}

std::vector<OptionSpec> spacesOptions() {
    return {};
}

int runSpaces(std::span<const std::string> arguments) {
    const auto parsed = parseArguments(arguments, spacesOptions());
    if (parsed.has("help")) {
        std::fputs(spacesHelp().c_str(), stdout);
        return kSuccess;
    }
    if (!parsed.operands.empty())
        throw UsageError("spaces takes no operands");

    for (int category = 0; category < kCategoryCount; ++category) {
        const auto spaces = spacesInCategory(category);
        const std::string name(categoryName(category));
        std::printf("%s%s, %zu spaces\n", category == 0 ? "" : "\n", name.c_str(), spaces.size());
        for (int space : spaces) {
            const std::string spaceName(spaceRow(space).name);
            std::printf("%5d  %-32s %s\n", space, spaceName.c_str(),
                        roomInfoText(space, 1.0f).toStdString().c_str());
        }
    }
    return kSuccess;
}

}  // namespace corvane::cli
