/*
 * Describes the editor's parameters as data: six titled groups, each a span over a constexpr array
 * of rows that pair a parameter id with the kind of control that sets it. The order of the arrays
 * and of their rows is the order the editor reads and tabs through, and a row that names only its
 * id gets a slider.
 */
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "parameters/ids.h"

namespace corvane {

/// How a row lets a person set its parameter.
enum class ControlKind {
    slider,
    choice,
    toggle,
    // The row's control factory gives a push row a button captioned "Jump".
    push,
    // The row's control factory builds a PhraseReadout for both this kind and the browser.
    readout,
    /// The space browser: categories, the spaces of one, a search by name.
    browser,
};

// One row of a group; most rows below name only their id and so take the default slider.
struct RowSpec {
    const char* id = "";
    ControlKind kind = ControlKind::slider;
};

// A titled group; `rows` views one of the arrays below, whose namespace-scope static storage
// outlives every group.
struct GroupSpec {
    std::string_view title;
    std::span<const RowSpec> rows;
};

namespace groups {

// The space group holds every kind of control except the toggle.
inline constexpr RowSpec space[] = {
    {.id = ids::scene, .kind = ControlKind::browser},
    {.id = ids::category, .kind = ControlKind::choice},
    {.id = ids::categoryposition},
    {.id = ids::randomspace, .kind = ControlKind::push},
    {.id = ids::roominfo, .kind = ControlKind::readout},
};

inline constexpr RowSpec placement[] = {
    {.id = ids::distance},
    {.id = ids::facing},
    {.id = ids::listenerheight},
    {.id = ids::sourceelevation},
    {.id = ids::sourcedirectivity},
    {.id = ids::headsize},
    {.id = ids::mode, .kind = ControlKind::choice},
    {.id = ids::stereoinput, .kind = ControlKind::choice},
    {.id = ids::stagewidth},
};

inline constexpr RowSpec response[] = {
    {.id = ids::size},        {.id = ids::decay},     {.id = ids::diffusion},
    {.id = ids::taildamping}, {.id = ids::earlylate},
};

// Freeze is the only toggle in any group.
inline constexpr RowSpec tone[] = {
    {.id = ids::character},   {.id = ids::lowcut},
    {.id = ids::highcut},     {.id = ids::width},
    {.id = ids::crossfeed},   {.id = ids::tailmod},
    {.id = ids::tailmodrate}, {.id = ids::freeze, .kind = ControlKind::toggle},
};

inline constexpr RowSpec time[] = {
    {.id = ids::predelay},    {.id = ids::predelaysync, .kind = ControlKind::choice},
    {.id = ids::duck},        {.id = ids::duckthreshold},
    {.id = ids::duckrelease},
};

inline constexpr RowSpec output[] = {
    {.id = ids::mix},
    {.id = ids::output},
    {.id = ids::modelversion, .kind = ControlKind::choice},
};

}  // namespace groups

/// The parameters as a person thinks of them, in reading and keyboard order.
inline constexpr std::array<GroupSpec, 6> editorGroups{{
    {.title = "The space", .rows = groups::space},
    {.title = "Placement and listening", .rows = groups::placement},
    {.title = "The room's response", .rows = groups::response},
    {.title = "Tone and movement", .rows = groups::tone},
    {.title = "Time and dynamics", .rows = groups::time},
    {.title = "Output", .rows = groups::output},
}};

}  // namespace corvane
