# Sourced: the Wine environment of a Windows build tree. Wine gets its own prefix and home
# inside the tree, so nothing touches the user's ~/.wine, and prints no debug channels.
#   wine_env ROOT      export WINEPREFIX, HOME and the quiet settings for ROOT
#   wine_start         start the server detached and initialise the prefix
#   wine_stop          stop the server and every Windows process of the prefix
wine_env() {
    export WINEPREFIX="$1/wine-prefix"
    export HOME="$1/wine-home"
    export WINEDEBUG=-all
    # No Mono or Gecko installers, no desktop menu entries.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    mkdir -p "$WINEPREFIX" "$HOME"
}

# The server must not inherit our standard output: a caller waiting for that output to
# end (CTest, a pipe) would wait for the server too.
wine_start() {
    echo "Starting Wine (the first start sets up its prefix and can take a minute)"
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wine wineboot </dev/null >"$WINEPREFIX/../wineboot.log" 2>&1
}

wine_stop() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
}
