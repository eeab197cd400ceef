#!/usr/bin/env bash
# Runs a 64-bit Windows program under Wine without a display, in a Wine prefix
# of the build's own (made on first use; see wine-env.sh). Used by ctest as
# the emulator of the Windows builds.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
hm_wine_env null
exec "$HM_WINE" "$@"
