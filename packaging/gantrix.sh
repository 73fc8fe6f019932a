#!/bin/sh
# Starts the station window in the station home of the calling account: the
# station account's home for the account "gantrix", otherwise a home of the
# caller's own (GANTRIX_HOME chooses another). A new home is seeded first.
set -e
if [ -n "${GANTRIX_HOME:-}" ]; then
  home=$GANTRIX_HOME
elif [ "$(id -un)" = gantrix ]; then
  home=/var/lib/gantrix
else
  home=${XDG_DATA_HOME:-$HOME/.local/share}/gantrix
fi
/usr/lib/gantrix/gantrix-seed "$home"
export XDG_CONFIG_HOME="$home/config"
cd "$home/bin"
exec /usr/lib/gantrix/gantrix "$@"
