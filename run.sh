#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds the station and runs
# it against the lane simulator.
#
#   ./run.sh            the station program on a simulated lane that plays the
#                       sample passage over and over (log in as admin / 123456);
#                       without a display, the headless station measures one
#                       passage of the simulated lane instead
#   ./run.sh RECORD [gantrix-cli measure options]
#                       measures a recorded passage offline
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

jobs=${GANTRIX_JOBS:-2}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DGANTRIX_BUILD_TESTS=OFF \
  -DGANTRIX_BUILD_BENCH=OFF > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
ninja -C build -j"$jobs" gantrix-cli gantrix

cli=$PWD/build/tools/gantrix-cli

# A recorded passage given: measure it offline.
if [ $# -gt 0 ]; then
  record=$1
  shift
  workdir=$PWD/build/station
  images=$workdir/GxTemp
  mkdir -p "$workdir"
  echo "Measuring $record (working folder $workdir)" >&2
  set +e
  "$cli" measure "$record" --workdir "$workdir" --images "$images" "$@"
  status=$?
  set -e
  [ $status -eq 0 ] && echo "Profile pictures (side and top view) are in $images" >&2
  exit $status
fi

# The station: a working folder with its station file, the local database
# beside it, and user settings of its own (jobs typed in by the operator).
record=$(find samples/Datas -name '*0.rec' | sort | head -n 1)
record=$PWD/$record
body_type=$(basename "$(dirname "$record")")
station=$PWD/build/lane
workdir=$station/bin
mkdir -p "$workdir" "$station/database" "$station/config/Corvanta"
side_port=${GANTRIX_SIDE_PORT:-19008}
front_port=${GANTRIX_FRONT_PORT:-12111}
camera_port=${GANTRIX_CAMERA_PORT:-18081}

# Sets KEY in [SECTION] of an INI file in place: every other line (comments,
# line ends, the operator's values, text in the system code page) stays; a new
# key joins the end of its section, a new section the end of the file.
ini_set() {
  local file=$1 section=$2 key=$3 value=$4
  LC_ALL=C awk -v sec="$section" -v key="$key" -v val="$value" '
    function flush() { if (insec && !done) { print key "=" val eol; done = 1 } }
    {
      line = $0; cr = ""
      if (sub(/\r$/, "", line)) cr = "\r"
      if (NR == 1) eol = cr
      if (line ~ /^[ \t]*\[/) {
        name = line; sub(/^[ \t]*\[/, "", name); sub(/\][ \t]*$/, "", name)
        flush()
        insec = (tolower(name) == tolower(sec))
        if (insec) seen = 1
        print $0; next
      }
      if (insec && !done && line ~ /=/) {
        k = line; sub(/=.*/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", k)
        if (tolower(k) == tolower(key)) { print key "=" val cr; done = 1; next }
      }
      print $0
    }
    END { flush(); if (!seen) { print "[" sec "]" eol; print key "=" val eol } }
  ' "$file" > "$file.tmp" && mv "$file.tmp" "$file"
}

# The station file is written on the first start only: what the operator
# changes on the settings pages stays. Ports given in the environment are set
# in place.
ini=$workdir/VUD4odorOreruv.ini
if [ ! -f "$ini" ]; then
  cat > "$ini" <<INI
[TCP]
IPLeft=127.0.0.1
IPRight=127.0.0.2
Port=$side_port
IPFront=127.0.0.1
FrontPort=$front_port
[Connection]
Type=TCP
Protocol=ASCII_POLAR
[Calibration]
HaveBK=1
HeightLeft=4500
HeightRight=4500
OffsetLeft=-1708
OffsetRight=1708
LeftX=6000
LeftY=4500
RightX=6000
RightY=4500
FrontStart=280
FrontEnd=515
FrontX=60000
FrontY=1900
HeightFront=1900
Front2Start=20000
[LED]
LimitVelocity=100000
LEDType=2
LEDPort=9
INI
fi
[ -n "${GANTRIX_SIDE_PORT:-}" ] && ini_set "$ini" TCP Port "$side_port"
[ -n "${GANTRIX_FRONT_PORT:-}" ] && ini_set "$ini" TCP FrontPort "$front_port"

export XDG_CONFIG_HOME=$station/config
settings=$XDG_CONFIG_HOME/Corvanta/Gantrix.conf
# Jobs typed in by the operator; the scale, the axle sensor and two cameras of the
# simulated lane switched on. An operator's later changes are kept.
if ! grep -q '^CameraSnapshotUrl=' "$settings" 2>/dev/null; then
  cat > "$settings" <<CONF
[V1.0]
ConnectNetmode=0
CommandNetmode=0
MeasureWeight=1
CheckWeight=1
WeightComPort=5
CheckAxisDisatnce=1
AxisDistancePort=3
CameraSnapshotUrl=http://%1/snapshot.jpg
FrontCameraIP=127.0.0.1:$camera_port
RearCameraIP=127.0.0.1:$((camera_port + 1))
CONF
fi
if [ -n "${GANTRIX_CAMERA_PORT:-}" ]; then
  ini_set "$settings" V1.0 FrontCameraIP "127.0.0.1:$camera_port"
  ini_set "$settings" V1.0 RearCameraIP "127.0.0.1:$((camera_port + 1))"
fi

# The simulated lane: the sample passage, again and again, with five seconds of
# empty lane before and after it; a scale under 15.2 t, an axle sensor for the
# semi-trailer's axles, two snapshot cameras and the serial LED sign (whose texts
# the simulator writes into sim.log).
"$cli" sim "$record" --workdir "$workdir" --empty-frames 125 --loop \
  --weight 15200 --axles 1450,8250,9560,10870 --cameras > "$station/sim.log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q "listening" "$station/sim.log" && break
  kill -0 $sim 2>/dev/null || { cat "$station/sim.log"; exit 1; }
  sleep 0.2
done
echo "Lane simulator: $(head -n 1 "$station/sim.log")" >&2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<TEXT
Starting the station (working folder $workdir). Log in as admin with password 123456,
leave "本地控制模式" checked, then press 系统启动, 建立背景, 下一次测量, type a vehicle
category (for example B21) and press 开始测量: the simulated vehicle passes every
few seconds and its dimensions appear in the measured column, with the weight read from
the simulated scale, the axle distances of the simulated axle sensor (choose a trailer
category such as G13 and the start axle to see them) and the two camera pictures.
What the LED sign shows is written to $station/sim.log.
TEXT
  cd "$workdir"
  exec_status=0
  "$OLDPWD/build/src/gantrix" || exec_status=$?
  exit $exec_status
fi

echo "No display (DISPLAY is not set): the headless station measures one simulated passage." >&2
"$cli" live --workdir "$workdir" --background synthetic --body-type "$body_type" --passages 1 --timeout 120
sleep 2 # the sign's last texts are still on the line
echo "What the LED sign showed:" >&2
grep -a 'sign line' "$station/sim.log" | tail -n 8 >&2 || true
