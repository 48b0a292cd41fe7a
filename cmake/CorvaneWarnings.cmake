# Our own code builds with warnings as errors; JUCE's module sources, compiled
# into the same targets, keep their own flags.
set(CORVANE_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wunused -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion
    -Wimplicit-fallthrough -Werror)

# Applies the flags to a whole target made only of our sources.
function(corvane_strict_warnings target)
    target_compile_options(${target} PRIVATE ${CORVANE_WARNING_FLAGS})
endfunction()

# Applies the flags to the given source files only.
function(corvane_strict_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${CORVANE_WARNING_FLAGS}")
endfunction()
