# Tests of the JUCE side, linked against the plug-in's shared code.
file(GLOB PLUGIN_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/parameters/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
add_executable(corvane_plugin_tests ${PLUGIN_TEST_SOURCES})
corvane_link_plugin_code(corvane_plugin_tests)
corvane_precompile_headers(corvane_plugin_tests ${CORVANE_JUCE_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
target_include_directories(corvane_plugin_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvane_plugin_tests PRIVATE GTest::gtest GTest::gmock)
corvane_test_sources(${PLUGIN_TEST_SOURCES})
gtest_discover_tests(corvane_plugin_tests DISCOVERY_TIMEOUT 120)

# Tests that load the built VST3 bundle the way a host does. They compile
# JUCE's hosting side on their own, as a host would.
# The allocation and lock traps interpose operator new and the mutex functions
# for the bundle too.
file(GLOB HOST_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/host/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/test_main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/allocation_trap.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/lock_trap.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/call_stack.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/host_audio.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/message_pump.cpp)
add_executable(corvane_host_tests ${HOST_TEST_SOURCES})
target_compile_definitions(corvane_host_tests PRIVATE
    CORVANE_VST3_BINARY_DIR="$<TARGET_FILE_DIR:Corvane_VST3>")
# The test host links the plug-in's compiled copy of the framework, which can
# host VST3 (plugin/CMakeLists.txt), rather than compiling one of its own; it
# loads the bundle, which has its own copy inside, as any host does. It also
# links the core, which renders the responses that the stress test waits for.
corvane_link_plugin_code(corvane_host_tests)
target_link_libraries(corvane_host_tests PRIVATE GTest::gtest)
# FFTW keeps its planner in its own static memory for the life of the process
# (freeing it would break any other user of the library in the process). The
# bundle is the only user of single-precision FFTW here, so unloading the
# bundle would unload the library and orphan the planner; the test host keeps
# the library loaded, as a host process with other FFTW users does.
target_link_libraries(corvane_host_tests PRIVATE
    -Wl,--push-state,--no-as-needed fftw3f -Wl,--pop-state)
corvane_test_sources(${HOST_TEST_SOURCES})
target_include_directories(corvane_host_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(corvane_host_tests Corvane_VST3)
corvane_precompile_headers(corvane_host_tests <juce_audio_processors/juce_audio_processors.h> <gtest/gtest.h>)
gtest_discover_tests(corvane_host_tests DISCOVERY_TIMEOUT 120)
add_test(NAME Vst3Bundle.ExportsOnlyItsEntryPoints
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/support/exports_only.sh $<TARGET_FILE:Corvane_VST3>
                 GetPluginFactory ModuleEntry ModuleExit)
add_subdirectory(tools)

# Tests of the editor. They open it on a display (scripts/test.sh starts a
# virtual one), so their discovery waits for the test run too.
file(GLOB EDITOR_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp)
add_executable(corvane_editor_tests ${EDITOR_TEST_SOURCES}
    ${CMAKE_CURRENT_SOURCE_DIR}/support/test_main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/host_audio.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/message_pump.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/allocation_trap.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/lock_trap.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/call_stack.cpp)
corvane_link_plugin_code(corvane_editor_tests)
corvane_precompile_headers(corvane_editor_tests ${CORVANE_JUCE_HEADERS} <gtest/gtest.h>)
target_include_directories(corvane_editor_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(corvane_editor_tests PRIVATE GTest::gtest)
target_compile_definitions(corvane_editor_tests PRIVATE
    CORVANE_ARTEFACT_DIR="${CMAKE_BINARY_DIR}/tests/artefacts")
corvane_test_sources(${EDITOR_TEST_SOURCES})
gtest_discover_tests(corvane_editor_tests DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)

# The LV2 bundle as LV2 hosts see it: its description validated against the
# LV2 specifications, and the library loaded and played through lilv.
if(TARGET Corvane_LV2)
    pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
    set(CORVANE_LV2_BUNDLE "$<TARGET_FILE_DIR:Corvane_LV2>")
    add_executable(corvane_lv2_tests ${CMAKE_CURRENT_SOURCE_DIR}/lv2/lv2_host_test.cpp)
    target_compile_definitions(corvane_lv2_tests PRIVATE CORVANE_LV2_BUNDLE="${CORVANE_LV2_BUNDLE}")
    target_link_libraries(corvane_lv2_tests PRIVATE PkgConfig::LILV GTest::gtest GTest::gtest_main)
    corvane_test_target(corvane_lv2_tests)
    add_dependencies(corvane_lv2_tests Corvane_LV2)
    gtest_discover_tests(corvane_lv2_tests DISCOVERY_TIMEOUT 60)
    add_test(NAME Lv2Bundle.Validates
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/lv2/validate.sh ${CORVANE_LV2_BUNDLE})
endif()

# A real DAW's engine: the VST3 in an Ardour session, headless on Ardour's
# dummy audio back end, played, saved, reopened and played again. Not in the
# sanitizer builds: Ardour's process does not carry their runtimes.
if(TARGET Corvane_VST3 AND NOT CORVANE_SANITIZE)
    add_test(NAME Daw.ArdourPlaysSavesAndReopensTheSession
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/daw/ardour_session.sh
                     $<GENEX_EVAL:$<TARGET_PROPERTY:Corvane_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>)
    set_tests_properties(Daw.ArdourPlaysSavesAndReopensTheSession PROPERTIES TIMEOUT 900)
endif()

# The install rules, which scripts/install.sh runs after its build, into a
# fresh prefix from this tree: every file where hosts, the shell and man look.
if(TARGET Corvane_Standalone AND TARGET Corvane_LV2 AND NOT CORVANE_SANITIZE)
    add_test(NAME Install.EveryFileWhereItIsLookedFor
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/install_rules.sh ${CMAKE_BINARY_DIR})
endif()
