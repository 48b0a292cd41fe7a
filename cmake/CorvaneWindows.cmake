# The Windows cross-build's settings for JUCE (scripts/build-windows.sh): the
# header overlay, the libraries MSVC would link through #pragma comment(lib),
# and the codecs left out of the plug-in.
set(CORVANE_WINDOWS_HEADER_OVERLAY "" CACHE PATH "mingw-w64 12's headers that Debian 12's toolchain lacks")
if(NOT EXISTS "${CORVANE_WINDOWS_HEADER_OVERLAY}/d2d1_3.h")
    message(FATAL_ERROR "The mingw-w64 header overlay is missing: build with scripts/build-windows.sh")
endif()
# Our shim goes first: it includes the toolchain's header and adds what is missing.
include_directories(BEFORE SYSTEM
    "${CMAKE_CURRENT_LIST_DIR}/windows-include"
    "${CORVANE_WINDOWS_HEADER_OVERLAY}")

# Windows 10 version 1903 and later: JUCE's Direct2D renderer needs the
# interfaces declared for it.
add_compile_definitions(NTDDI_VERSION=0x0A000006 _WIN32_WINNT=0x0A00)

list(APPEND CORVANE_JUCE_DEFINITIONS
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)
set(CORVANE_JUCE_SYSTEM_MODULES zlib libpng libjpeg)

# The core names FFTW's threads library bare, as it sits beside the main one.
link_directories("${CORVANE_WINDOWS_PREFIX}/lib")
link_libraries(
    d2d1 dwrite dxgi d3d11 dcomp dxguid dwmapi imm32 comctl32 vfw32 comdlg32 shell32 shlwapi sapi
    ole32 oleaut32 uuid ksguid rpcrt4 wininet ws2_32 iphlpapi version winmm dbghelp gdi32 user32
    kernel32 advapi32)
