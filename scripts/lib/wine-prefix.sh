# Sourced by the scripts that run Windows programs under Wine.
#   start_wine_prefix FOLDER   makes a fresh Wine prefix there and starts one server that stays up
#                              for every program run in it, with no COM name left
start_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all
  # A new prefix would offer to fetch Mono and Gecko: nothing here needs them, nor the network.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  # Wine's device manager points COM1 at /dev/ttyS0 each time the server starts it: a first
  # program starts it for good, then the COM names go. A COM name leads nowhere unless a test
  # points it somewhere itself.
  wineserver -p >/dev/null 2>&1 || true
  wine cmd /c exit >/dev/null 2>&1 || true
  rm -f "$WINEPREFIX"/dosdevices/com*
}
