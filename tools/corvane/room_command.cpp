/*
 * Runs the 'room' subcommand, which either describes an existing room file or writes a catalogue
 * space out as one. runRoom parses with roomOptions (its own three options plus every render
 * setting) and prints help when asked. It then chooses the form by whether --from is given. The
 * writing form checks the target path first, then applies render settings to a fresh processor. It
 * turns that processor's render request for the space into room-file text.
 */
#include <cstdio>

#include "catalogue/spaces.h"
#include "parameters/ids.h"

#include "tools/corvane/audio_files.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/console.h"
#include "tools/corvane/output_path.h"
#include "tools/corvane/render_settings.h"
#include "tools/corvane/room_file.h"
#include "tools/corvane/space_lookup.h"

namespace corvane::cli {

namespace {

// The text ends on the sentence that introduces the render settings, because renderSettingHelp's
// lines are appended straight after it.
constexpr const char* kHelp = R"help(Usage: corvane room --from SPACE -o ROOM.json [options]
       corvane room ROOM.json

A room file describes a space of your own in JSON, for 'corvane render
--room' and 'corvane process --room' to render and hear with the same
physics as the 190 spaces. The first form writes any space of the catalogue
as such a file, every field present, as the place to start: rendered
unchanged, it gives the very response 'corvane render SPACE' gives. The
second form checks a room file and prints what the room model makes of it:
volume, surface, decay time per octave band, Schroeder frequency, critical
distance and the room-information phrase.

The fields (all must be present; lengths in metres, angles in degrees):
  name, category           the room's name; one of the categories
  dimensions               width (x), length (y), height (z): 0.1 to 500 m
  faces                    floor, ceiling, left (x = 0), right (x = width),
                           front (y = 0), back (y = length): each
                           {"material": ID}, an id such as "carpet_on_pad",
                           or "open" for a side open to the air; or
                           {"absorption": [8 coefficients 0 to 1]}, one
                           per octave band from 63 Hz to 8 kHz
  extra_surfaces           up to 4 absorbing surfaces without a position,
                           the furnishing (seats, audience, furniture):
                           [{"material": ID, "area": square metres}], or
                           "absorption" in place of "material"
  scattering               0 to 1, how diffuse the reflections are
  second_slope             weight 0 to 1 and ratio 1 to 10 of a second,
                           slower decay (0 for none)
  character                0 to 1, the room's own drive, scaled by the
                           Character parameter in 'process'
  device                   the device the space sounds through ("none"),
                           voiced in real time by 'process'
  source                   {"position": {"x", "y", "z"}} in metres, or the
                           catalogue's {"placement": {"x_fraction",
                           "y_fraction", "height"}}; "directivity" 0 to 1
                           (0 omnidirectional); "aim" in degrees from +x
                           toward +y, or "listener"
  listener                 {"position": {"x", "y", "z"}} in metres, or the
                           catalogue's {"placement": {"near": {...}, "far":
                           {...}, "distance": 0 to 1}}; "facing" -180 to 180
                           degrees from facing the source
  rendering                listening_mode "speakers" or "binaural",
                           head_size 0.6 to 1.6, sample_rate 8000 to 192000
                           (for 'render'; 'process' renders at the input's),
                           decay_scale 0.15 to 2, diffusion and tail_damping
                           0.2 to 5 (tail_damping tilts the decay across
                           the bands: above 1 the highs die away sooner),
                           early_late_balance 0 to 1,
                           listener_height and source_elevation -1.5 to 3 m

A file that cannot be used is refused with the path of the field at fault
("faces.ceiling.material: unknown material ...").

Options:
  --from SPACE        the space to write (an index, a name or its start)
  -o, --output FILE   the room file to write; a file already there is
                      kept (it may hold your edits) unless --force
  -f, --force         replace an existing FILE
  The render settings of 'corvane render' set the file's rendering fields
  and the listener's distance and facing:
)help";

// The leading newline separates this from the last render-setting line.
constexpr const char* kExitStatus = R"(
Exit status: 0 done, 1 bad input (unknown space, a room file that cannot be
used, value out of range, an existing FILE without --force), 2 bad usage.
)";

}  // namespace

// The first operand is a plain pointer; the sum works because renderSettingHelp returns a
// std::string.
std::string roomHelp() {
    return kHelp + renderSettingHelp() + kExitStatus;
}

// "force" sets no takesValue, so it is a flag, while "from" and "output" each need a value.
std::vector<OptionSpec> roomOptions() {
    std::vector<OptionSpec> specs{{.name = "from", .takesValue = true},
                                  {.name = "output", .takesValue = true, .shortName = 'o'},
                                  {.name = "force", .shortName = 'f'}};
    addRenderSettingOptions(specs);
    return specs;
}

int runRoom(std::span<const std::string> arguments) {
    const auto specs = roomOptions();
    const auto parsed = parseArguments(arguments, specs);
    // Help is handled before any other check, so it works even alongside arguments that would
    // otherwise be refused.
    if (parsed.has("help")) {
        std::fputs(roomHelp().c_str(), stdout);
        return kSuccess;
    }

    const auto from = parsed.last("from");
    if (!from) {
        // The describing form takes exactly one operand and no option at all: -o, -f or render
        // settings next to a ROOM.json are a usage error rather than being ignored.
        if (parsed.operands.size() != 1 || !parsed.options.empty())
            throw UsageError("give a ROOM.json to describe, or --from SPACE -o ROOM.json to write one");
        const auto room = readRoomFile(fileFromArgument(parsed.operands.front()));
        std::fputs(describeRoom(room).c_str(), stdout);
        return kSuccess;
    }

    if (!parsed.operands.empty())
        throw UsageError("--from takes the space; give no other operand");
    const auto output = parsed.last("output");
    if (!output)
        throw UsageError("give the room file to write with -o ROOM.json");
    const int space = findSpace(*from);
    const auto target = fileFromArgument(*output);
    // The target is checked before anything is rendered, so an existing file without --force is
    // refused early; inputs is empty because this form reads no file.
    checkOutputPath(target, {.kind = OutputKind::RoomFile, .force = parsed.has("force"), .inputs = {}});
    // Both are render settings the shared option list accepts, but a room file holds one source
    // rendered by the current model, so they are refused here.
    if (parsed.has(ids::modelversion) || parsed.has(ids::stagewidth))
        throw UsageError(
            "a room file renders one source with the current model: give no --modelversion or "
            "--stagewidth");
    CorvaneProcessor processor;
    // The result is not used: with no render settings given, the processor's defaults go into the
    // file.
    applyRenderSettings(parsed, processor);
    // Passing false renders one source with stereo input "0", and the rate is --rate or 48000 Hz.
    writeTextFile(target, roomFileText(space, requestFor(processor, space, renderRate(parsed), false)));
    // The suggested command names the file by its name alone, while the full path is given in the
    // first part of the message.
    report("Wrote " + target.getFullPathName().toStdString() + ": " + std::string(spaceRow(space).name) +
           " as a room file; edit it, then 'corvane render --room " + target.getFileName().toStdString() +
           " -o OUT.wav'");
    return kSuccess;
}

}  // namespace corvane::cli
