#!/bin/sh
# Lays out a station home as the station expects it and gives it the seed
# station file where it has none:
#   HOME/bin/VUD4odorOreruv.ini   the station file (the working folder is bin)
#   HOME/bin/Log                  the log that stays, a file a day
#   HOME/database                 the local database (created at the first start)
#   HOME/config/Corvanta          the user settings
# What is there already is kept. Files with secrets are the owner's only.
set -e
home=${1:?usage: gantrix-seed STATION-HOME}
seed=${GANTRIX_SEED:-/usr/share/gantrix/seed}
umask 077
mkdir -p "$home/bin/Log" "$home/database" "$home/config/Corvanta"
if [ ! -e "$home/bin/VUD4odorOreruv.ini" ]; then
  cp "$seed/VUD4odorOreruv.ini" "$home/bin/VUD4odorOreruv.ini"
fi
chmod 0600 "$home/bin/VUD4odorOreruv.ini"
chmod 0700 "$home/database" "$home/config"
