// The Python module on the core: the catalogue, rooms as dictionaries in the
// room file's schema, their renders as numpy arrays and the tool's measures.
// It links the JUCE-free core only.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/direct_to_reverberant.h"
#include "analysis/response_analysis.h"
#include "catalogue/bands.h"
#include "catalogue/spaces.h"
#include "pipeline/closest_name.h"
#include "pipeline/number_text.h"
#include "pipeline/room_description.h"
#include "pipeline/space_summary.h"
#include "python/json_objects.h"

namespace py = pybind11;

namespace corvane::python {

namespace {

// This is the rate room() uses when the caller gives none.
constexpr double kDefaultRate = 48000.0;

std::string lowerCase(std::string_view text) {
    // The cast to unsigned char keeps negative char values away from std::tolower, where they
    // would be undefined; bytes outside ASCII are left as the C locale maps them.
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

/// Per octave band, keyed by the centre frequency as the tool's JSON keys it ("63").
py::dict bandTable(const BandValues& values) {
    py::dict table;
    for (std::size_t k = 0; k < kBandCount; ++k) {
        // The integer cast turns a centre of 63.0 into the key "63", matching the string keys of
        // the tool's JSON output.
        table[py::str(std::to_string(static_cast<int>(kBandCentres[k])))] = values[k];
    }
    return table;
}

// Builds one dict per catalogue index from 0 to kSpaceCount - 1, in index order, so each entry's
// "index" matches its position in the list.
py::list spaces() {
    py::list list;
    for (int space = 0; space < kSpaceCount; ++space) {
        const auto summary = summariseSpace(space);
        py::dict dimensions;
        dimensions["width"] = summary.width;
        dimensions["length"] = summary.length;
        dimensions["height"] = summary.height;
        py::dict entry;
        entry["index"] = space;
        entry["name"] = summary.name;
        entry["category"] = summary.category;
        entry["dimensions"] = dimensions;
        entry["decay"] = bandTable(summary.decay);
        entry["decay_mid"] = summary.decayMid;
        list.append(entry);
    }
    return list;
}

/// The space an index or a name (in any case) picks.
int spaceIndex(const py::object& space) {
    // bool is excluded because it subclasses int; without this check True would silently pick
    // space 1.
    if (py::isinstance<py::int_>(space) && !py::isinstance<py::bool_>(space)) {
        long long index = PyLong_AsLongLong(space.ptr());
        // An integer too large for long long raises OverflowError. The error is cleared and the
        // index is set to kSpaceCount, so the range check below refuses it with a message that
        // uses the original number's text.
        if (index == -1 && PyErr_Occurred() != nullptr) {
            PyErr_Clear();
            index = kSpaceCount;
        }
        // Valid indices run from 0 to kSpaceCount - 1, so both -1 and kSpaceCount itself are
        // refused.
        if (index < 0 || index >= kSpaceCount) {
            throw py::value_error("space index " + py::str(space).cast<std::string>() + " is outside 0 to " +
                                  std::to_string(kSpaceCount - 1));
        }
        return static_cast<int>(index);
    }
    if (py::isinstance<py::str>(space)) {
        const auto wanted = space.cast<std::string>();
        std::vector<std::string> names;
        for (int index = 0; index < kSpaceCount; ++index) {
            names.emplace_back(spaceRow(index).name);
            // Matching ignores case and returns the first index that matches. names collects every
            // name seen so far, so when nothing matches it holds them all for the suggestion.
            if (lowerCase(names.back()) == lowerCase(wanted)) {
                return index;
            }
        }
        std::string message = "no space is named '" + wanted + "'";
        // When closestName finds nothing close, the message carries no "did you mean" part.
        if (const auto closest = closestName(wanted, names)) {
            message += " (did you mean '" + *closest + "'?)";
        }
        throw py::value_error(message + "; corvane.spaces() lists all " + std::to_string(kSpaceCount));
    }
    throw py::type_error("space must be an index 0 to " + std::to_string(kSpaceCount - 1) +
                         " or a space's name");
}

void checkRate(double rate) {
    // The test is written as a negated range so that NaN fails it too.
    if (!(rate >= kLowestRenderRate && rate <= kHighestRenderRate)) {
        throw py::value_error("rate: " + formatNumber(rate) + " Hz is outside " +
                              formatNumber(kLowestRenderRate) + " to " + formatNumber(kHighestRenderRate) +
                              " Hz");
    }
}

py::object room(const py::object& space, double rate) {
    // The rate is checked before the space, so a call with both a bad rate and a bad space reports
    // the rate.
    checkRate(rate);
    const int index = spaceIndex(space);
    return toPython(describeSpace(index, RoomSettings{.sampleRate = rate}));
}

RoomDescription readRoom(const py::object& room) {
    // Only the top level must be a dict. Inner values of unknown types become null and are refused
    // by the reader with their field path.
    if (!py::isinstance<py::dict>(room)) {
        throw py::type_error("a room is a dict in the room file's schema, as corvane.room(space) gives one");
    }
    const auto document = fromPython(room);
    try {
        return readRoomDescription(document);
    } catch (const RoomFieldError& error) {
        throw py::value_error(error.what());
    }
}

void checkRoom(const py::object& room) {
    // The description is discarded; the call exists only for the errors readRoom raises.
    readRoom(room);
}

/// The response as float32, channels by samples: the samples the tool writes to a 32-bit file.
py::array_t<float> samplesOf(const ImpulseResponse& response) {
    const std::size_t channels = response.channels.size();
    // The length comes from the first channel and every channel's row is written with it, so the
    // channels must all have the same length. A response with no channels gives a 0 by 0 array.
    const std::size_t length = channels == 0 ? 0 : response.channels.front().size();
    py::array_t<float> samples({static_cast<py::ssize_t>(channels), static_cast<py::ssize_t>(length)});
    // The unchecked view skips bounds checks; the loops stay inside the shape built just above.
    auto view = samples.mutable_unchecked<2>();
    for (std::size_t channel = 0; channel < channels; ++channel) {
        const auto& source = response.channels[channel];
        for (std::size_t i = 0; i < length; ++i) {
            view(static_cast<py::ssize_t>(channel), static_cast<py::ssize_t>(i)) =
                static_cast<float>(source[i]);
        }
    }
    return samples;
}

py::array_t<float> render(const py::object& room, std::optional<double> rate,
                          std::optional<std::int32_t> seed) {
    const RoomDescription description = readRoom(room);
    // The room is validated in full first, and only afterwards are the optional rate and seed
    // written over its placement.
    RoomRender input = description.toRender();
    if (rate) {
        checkRate(*rate);
        input.placement.sampleRate = *rate;
    }
    if (seed) {
        input.placement.seed = *seed;
    }
    ImpulseResponse response;
    {
        // The interpreter lock is released only around renderRoom, which works on C++ objects
        // alone. The numpy array is built after the lock is reacquired.
        const py::gil_scoped_release unlocked;
        response = renderRoom(input);
    }
    return samplesOf(response);
}

const char* verdictName(ResponseVerdict verdict) {
    switch (verdict) {
        case ResponseVerdict::Measured:
            return "measured";
        case ResponseVerdict::Silent:
            return "silent";
        case ResponseVerdict::NoSingleOnset:
            return "no single onset";
        case ResponseVerdict::NoDecay:
            return "no decay";
    }
    // This line is reached only for a verdict value outside the four enumerators.
    return "measured";
}

// c_style together with forcecast makes pybind11 hand over a C-contiguous double array, converting
// other dtypes as needed, so channel rows lie back to back at a stride of length.
py::dict analyse(const py::array_t<double, py::array::c_style | py::array::forcecast>& response,
                 double rate) {
    if (response.ndim() != 1 && response.ndim() != 2) {
        throw py::value_error("response: must be one channel of samples, or channels by samples");
    }
    // NaN fails the comparison and infinity fails isfinite, so only finite positive rates pass.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        throw py::value_error("rate: must be a positive number of hertz");
    }
    const bool oneChannel = response.ndim() == 1;
    const auto channels = static_cast<std::size_t>(oneChannel ? 1 : response.shape(0));
    // A 1-D array is one channel of shape(0) samples. A 2-D array of shape (2, 48000), for
    // example, gives 2 channels of 48000 samples each.
    const auto length = static_cast<std::size_t>(oneChannel ? response.shape(0) : response.shape(1));
    ImpulseResponse input;
    input.sampleRate = rate;
    const double* samples = response.data();
    for (std::size_t channel = 0; channel < channels; ++channel) {
        // Channel c is built from the contiguous span [c * length, (c + 1) * length) of the
        // array's data.
        input.channels.emplace_back(samples + channel * length, samples + (channel + 1) * length);
    }

    ResponseAnalysis analysis;
    std::optional<double> directToReverberant;
    {
        const py::gil_scoped_release unlocked;
        analysis = analyseResponse(input);
        // The ratio is computed only for a measured response; otherwise it stays empty and the
        // dict receives None through pybind11's optional conversion.
        if (analysis.verdict == ResponseVerdict::Measured) {
            directToReverberant = directToReverberantRatio(input, analysis.onset);
        }
    }

    py::dict bands;
    for (std::size_t k = 0; k < kBandCount; ++k) {
        const BandAnalysis& band = analysis.bands[k];
        py::dict figures;
        figures["t30"] = band.t30.seconds;
        figures["t20"] = band.t20.seconds;
        figures["edt"] = band.edt.seconds;
        figures["c80"] = band.clarity;
        figures["d50"] = band.definition;
        figures["range"] = band.range;
        figures["noise_floor"] = band.noiseFloor;
        figures["beyond_bandwidth"] = band.beyondBandwidth;
        // These band keys are Python ints (63), unlike the string keys ("63") that bandTable
        // produces for spaces().
        bands[py::int_(static_cast<int>(kBandCentres[k]))] = figures;
    }
    py::dict result;
    result["verdict"] = verdictName(analysis.verdict);
    result["onset"] = analysis.onset;
    result["direct_to_reverberant"] = directToReverberant;
    result["bands"] = bands;
    return result;
}

}  // namespace

}  // namespace corvane::python

// Binds the module _corvane. Every function after the first positional argument takes keyword-only
// options, so a caller writes render(room, rate=44100), never render(room, 44100).
PYBIND11_MODULE(_corvane, corvaneModule) {
    using namespace corvane::python;
    corvaneModule.doc() = "The core of Corvane: the catalogue, rooms, renders and their measures.";

    corvaneModule.def("spaces", &spaces, R"doc(The catalogue, as 'corvane spaces --json' gives it.

Returns a list of 190 dicts, one per space: index, name, category,
dimensions (width, length, height in metres), decay (seconds per octave
band, keyed "63" to "8000") and decay_mid (the mean of 500 Hz and 1 kHz).)doc");

    corvaneModule.def("room", &room, py::arg("space"), py::kw_only(), py::arg("rate") = kDefaultRate,
                      R"doc(A catalogue space as a room: a dict in the room file's schema.

space is an index 0 to 189 or a space's name, in any case. The dict is what
'corvane room --from SPACE --rate RATE' writes, every field present; edit it
and pass it to render(). rate is the room's rendering.sample_rate in hertz,
8000 to 192000.)doc");

    corvaneModule.def("check_room", &checkRoom, py::arg("room"),
                      R"doc(Checks a room dict; returns None.

Raises ValueError naming the path of the field at fault, as the tool words
it ("faces.ceiling.material: unknown material 'x' (did you mean ...?)"), and
TypeError when room is no dict.)doc");

    // Both options default to None, which become empty optionals, so the room's own sample rate
    // and the default seed are kept.
    corvaneModule.def("render", &render, py::arg("room"), py::kw_only(), py::arg("rate") = py::none(),
                      py::arg("seed") = py::none(),
                      R"doc(Renders a room's impulse response.

Returns a float32 numpy array, channels by samples (two channels: the
room's microphone pair or binaural head), bit for bit what
'corvane render --room' writes to a 32-bit file for the same room and rate.
rate overrides the room's rendering.sample_rate (hertz, 8000 to 192000);
seed, the noise tail's, overrides the one every render uses. The
interpreter lock is released while rendering, so threads render in
parallel. Raises ValueError for a bad room, as check_room() does.)doc");

    corvaneModule.def("analyse", &analyse, py::arg("response"), py::arg("rate"),
                      R"doc(Measures a response per octave band, as 'corvane analyse' does (ISO 3382-1).

response is one channel of samples or an array of channels by samples (the
channels' energies are taken together); rate is its sample rate in hertz.
Returns a dict: verdict ("measured", "silent", "no single onset" or
"no decay"), onset (seconds to the direct sound), direct_to_reverberant
(decibels, broadband: the energy within 2.5 ms of the direct sound against
all after it; None when not measured) and bands, keyed by centre frequency
(63 to 8000), each a dict of t30, t20 and edt (seconds), c80 (decibels) and
d50 (a fraction of 1), each None where it cannot be measured, with range
(decibels the decay can be followed over), noise_floor and beyond_bandwidth.)doc");
}
