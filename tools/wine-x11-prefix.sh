#!/usr/bin/env bash
# Makes (once) a Wine prefix for showing the Windows build on an X display
# (see wine-env.sh), for callers that cannot source wine-env.sh: the start-up
# benchmark's X11 runs.
#
#   tools/wine-x11-prefix.sh PREFIX
set -euo pipefail
prefix=${1:?usage: wine-x11-prefix.sh PREFIX}
. "$(dirname "$0")/wine-env.sh"
hm_wine_env x11 "$prefix"
