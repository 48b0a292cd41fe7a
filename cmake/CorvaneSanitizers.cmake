# Sanitizer builds (scripts/sanitize.sh). Everything in the tree is
# instrumented, JUCE included: ThreadSanitizer only sees the synchronisation
# of code it instruments, and the fuzzers are guided by the coverage of the
# framework's parsers as well as ours.
set(CORVANE_SANITIZE "" CACHE STRING
    "Sanitizer build: 'address' (with undefined behaviour and fuzzing coverage) or 'thread'")
set_property(CACHE CORVANE_SANITIZE PROPERTY STRINGS "" address thread)

if(CORVANE_SANITIZE STREQUAL "")
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The sanitizer builds need clang (scripts/sanitize.sh picks clang 16)")
endif()

# These builds are for the sanitizers' checks, not for speed: at -O1, the level
# the sanitizers' own documentation recommends, they compile in far less time
# than at the release build's -O3 (the framework's recommended flags, which
# would add -O3, are left out: plugin/CMakeLists.txt).
foreach(_lang C CXX)
    set(CMAKE_${_lang}_FLAGS_RELEASE "-O1 -DNDEBUG")
endforeach()
# Line tables make the reports name files and lines at little cost in build time.
set(_corvane_sanitizer_common -fno-omit-frame-pointer -gline-tables-only)
if(CORVANE_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fsanitize=fuzzer-no-link ${_corvane_sanitizer_common})
    add_link_options(-fsanitize=address,undefined)
elseif(CORVANE_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread ${_corvane_sanitizer_common})
    add_link_options(-fsanitize=thread)
else()
    message(FATAL_ERROR "CORVANE_SANITIZE must be empty, 'address' or 'thread', not '${CORVANE_SANITIZE}'")
endif()
