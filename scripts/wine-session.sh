# A Wine session for the Windows build's helper programs and tests, in a Wine
# prefix of our own inside the cache. Sourced; the caller ends it with
# end_wine_session.

start_wine_session() {  # start_wine_session CACHE-FOLDER
    export WINEPREFIX="$1/wine"
    export WINEDEBUG=-all
    # No Mono or Gecko installer prompts while the prefix is created.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    # A console program started before the server has set up its desktop gets
    # one without a display driver, where no window (not even JUCE's message
    # window) can be created: keep one server for the session and start it
    # with a first program.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wine wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    wineserver -p 2>/dev/null || true  # one may run already
    wine cmd /c ver >/dev/null 2>&1
}

end_wine_session() {
    wineserver -k 2>/dev/null || true
}
