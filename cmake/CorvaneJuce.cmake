# JUCE 8 from the source tree that scripts/bootstrap.sh unpacks and patches
# with patches/juce.
if(DEFINED ENV{CORVANE_CACHE})
    set(_corvane_cache "$ENV{CORVANE_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_corvane_cache "$ENV{XDG_CACHE_HOME}/corvane")
else()
    set(_corvane_cache "$ENV{HOME}/.cache/corvane")
endif()
# The tree's folder is named after the patch set, hashed as
# scripts/juce-patches.sh hashes it, so that a changed patch set finds its
# freshly unpacked tree; changing a patch configures again.
file(GLOB _corvane_juce_patches "${CMAKE_SOURCE_DIR}/patches/juce/*.patch")
list(SORT _corvane_juce_patches)
set(_corvane_juce_patch_sums "")
foreach(_patch IN LISTS _corvane_juce_patches)
    file(SHA256 "${_patch}" _patch_sum)
    string(APPEND _corvane_juce_patch_sums "${_patch_sum}\n")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_corvane_juce_patches})
string(SHA256 _corvane_juce_patch_hash "${_corvane_juce_patch_sums}")
string(SUBSTRING "${_corvane_juce_patch_hash}" 0 12 _corvane_juce_patch_hash)
unset(CORVANE_JUCE_DIR CACHE)
set(CORVANE_JUCE_DIR "${_corvane_cache}/juce-8.0.6+ds-2-p${_corvane_juce_patch_hash}")
# The Windows build uses a copy of that tree with patches/juce-windows on top,
# made by scripts/build-windows.sh.
if(WIN32)
    string(APPEND CORVANE_JUCE_DIR "-windows")
endif()
if(NOT EXISTS "${CORVANE_JUCE_DIR}/.complete")
    message(FATAL_ERROR "JUCE 8 not found in ${CORVANE_JUCE_DIR}: run scripts/bootstrap.sh first")
endif()
# JUCE's own build helper (juceaide) is configured once per source tree: a
# tree of another patch set gets a build folder of its own.
add_subdirectory("${CORVANE_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce-p${_corvane_juce_patch_hash}" EXCLUDE_FROM_ALL)
# JUCE's headers are not ours: seen as system headers, their warnings do not
# stop our strict builds (GCC searches a directory given both ways as system).
include_directories(SYSTEM "${CORVANE_JUCE_DIR}/modules")

set(CORVANE_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0)

# Debian's JUCE tree leaves out its bundled copies of these libraries: link the
# system ones instead.
set(CORVANE_JUCE_SYSTEM_MODULES zlib libpng libjpeg flac vorbis vorbisenc vorbisfile ogg)
if(WIN32)
    include(CorvaneWindows)
endif()
pkg_check_modules(CORVANE_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET ${CORVANE_JUCE_SYSTEM_MODULES})

# Links an executable against the plug-in's shared code, so that the JUCE
# modules are compiled once: the target borrows the include paths and
# definitions of the shared-code target instead of compiling JUCE again.
function(corvane_link_plugin_code target)
    target_link_libraries(${target} PRIVATE Corvane corvane_core)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Corvane,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Corvane,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:Corvane,COMPILE_OPTIONS>)
endfunction()

# Parsing the framework's headers takes most of the compile time of a source of
# ours that includes them (and GoogleTest's, of a test): a target of several
# such sources parses them once, into a precompiled header. The framework's own
# module sources configure its headers before including them, so they go
# without it, as do the C sources some targets have. A pedantic compile defines
# fewer macros than a plain one, and a precompiled header serves only compiles
# that define the same: the whole target is compiled pedantic, and the
# framework's sources with their warnings off (they are not ours to mend).
set(CORVANE_JUCE_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_dsp/juce_dsp.h>)
function(corvane_precompile_headers target)
    list(TRANSFORM ARGN REPLACE ">$" "$<ANGLE-R>" OUTPUT_VARIABLE _headers)
    list(TRANSFORM _headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    target_precompile_headers(${target} PRIVATE ${_headers})
    target_compile_options(${target} PRIVATE -Wpedantic)
    file(GLOB _juce_module_sources "${CORVANE_JUCE_DIR}/modules/*/*.cpp")
    set_source_files_properties(${_juce_module_sources} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS -w)
endfunction()
