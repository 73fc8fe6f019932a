#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks what it holds, unpacks it
# into a temporary root and runs the installed programs there: gantrix-cli
# measures the sample passage, the seed lays out a station home, and the doctor
# checks a station on the loopback against the lane simulator and a
# pseudo-terminal (and names a scanner that is gone and a missing port).
set -euo pipefail
build=${1:?usage: package-test.sh BUILD-DIR SOURCE-DIR}
source=${2:?usage: package-test.sh BUILD-DIR SOURCE-DIR}
build=$(cd "$build" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# The package, built as scripts/package.sh builds it.
(cd "$build" && cpack -G DEB -B "$work/pkg" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/gantrix_*.deb)
dpkg-deb -c "$deb" > "$work/contents"
for f in ./usr/bin/gantrix ./usr/bin/gantrix-cli ./usr/lib/gantrix/gantrix ./usr/lib/gantrix/gantrix-seed \
         ./usr/share/applications/gantrix.desktop ./usr/share/icons/hicolor/scalable/apps/gantrix.svg \
         ./usr/lib/systemd/system/gantrix-live.service ./usr/share/gantrix/seed/VUD4odorOreruv.ini \
         ./usr/share/gantrix/gantrix-live.default ./usr/share/doc/gantrix/README.md; do
  check "the package holds $f" grep -q " $f\$" "$work/contents"
done
depends=$(dpkg-deb -f "$deb" Depends)
check "dependencies found from the binaries" grep -q "libqt6core6" <<<"$depends"
check "dependencies the binaries load at run time" grep -q "fonts-wqy-microhei" <<<"$depends"
dpkg-deb -e "$deb" "$work/control"
check "the package creates the station account" grep -q "adduser --system" "$work/control/postinst"

root=$work/root
dpkg -x "$deb" "$root"
cli=$root/usr/bin/gantrix-cli
if command -v desktop-file-validate > /dev/null; then
  check "the desktop entry is valid" desktop-file-validate "$root/usr/share/applications/gantrix.desktop"
fi
if command -v systemd-analyze > /dev/null; then
  # The unit names the installed program: verify it with the unpacked root's.
  sed "s#/usr/bin/gantrix-cli#$cli#; s#/usr/lib/gantrix/gantrix-seed#$root/usr/lib/gantrix/gantrix-seed#" \
    "$root/usr/lib/systemd/system/gantrix-live.service" > "$work/gantrix-live.service"
  check "the service unit verifies" bash -c "systemd-analyze verify '$work/gantrix-live.service' > '$work/verify.log' 2>&1 || { cat '$work/verify.log'; exit 1; }"
fi

# The installed gantrix-cli measures the sample passage.
record=$(ls "$source"/samples/Datas/3/*0.rec | head -n 1)
mkdir -p "$work/offline"
out=$("$cli" measure "$record" --workdir "$work/offline" --no-wait 2>/dev/null)
check "the installed gantrix-cli measures the sample passage" \
  grep -q '"result":"ok","length":13400,"width":2568,"height":4014' <<<"$out"

# A station home seeded from the package: the station file is the owner's only.
home=$work/home
GANTRIX_SEED=$root/usr/share/gantrix/seed "$root/usr/lib/gantrix/gantrix-seed" "$home"
check "the seed lays out the station home" test -d "$home/bin/Log" -a -d "$home/database" -a -d "$home/config/Corvanta"
check "the seed station file is the owner's only" test "$(stat -c %a "$home/bin/VUD4odorOreruv.ini")" = 600
echo "[TCP]" > "$home/bin/custom.ini"
GANTRIX_SEED=$root/usr/share/gantrix/seed "$root/usr/lib/gantrix/gantrix-seed" "$home"

# The doctor against that station on the loopback: the simulator plays the
# scanners, a pseudo-terminal is the scale, the axle sensor's port is missing.
port=$((20000 + RANDOM % 20000))
front=$((port + 1))
cat > "$home/bin/VUD4odorOreruv.ini" <<INI
[TCP]
IPLeft=127.0.0.1
IPRight=127.0.0.2
Port=$port
IPFront=127.0.0.1
FrontPort=$front
[Connection]
Type=TCP
Protocol=ASCII_POLAR
[Calibration]
HeightLeft=4500
HeightRight=4500
FrontStart=280
FrontEnd=515
FrontX=60000
FrontY=1900
HeightFront=1900
[Linux]
COM5=$work/scale
COM6=$work/no-such-port
INI
export XDG_CONFIG_HOME=$home/config
cat > "$home/config/Corvanta/Gantrix.conf" <<CONF
[V1.0]
MeasureWeight=1
WeightComPort=5
CheckAxisDisatnce=1
AxisDistancePort=6
CONF
socat pty,raw,echo=0,link="$work/scale" pty,raw,echo=0,link="$work/scale-peer" 2>/dev/null &
pids+=($!)
"$cli" sim "$record" --workdir "$home/bin" --loop > "$work/sim.log" 2>&1 &
sim=$!
pids+=($sim)
for _ in $(seq 150); do
  grep -q listening "$work/sim.log" 2>/dev/null && [ -e "$work/scale" ] && break
  sleep 0.2
done
status=0
"$cli" doctor --workdir "$home/bin" --connect-timeout 3000 > "$work/doctor.txt" 2>&1 || status=$?
cat "$work/doctor.txt"
check "the doctor fails on the missing port" test $status -eq 2
check "the doctor reaches the left scanner" grep -q "^OK   left scanner 127.0.0.1:$port answers" "$work/doctor.txt"
check "the doctor reaches the right scanner" grep -q "^OK   right scanner 127.0.0.2:$port answers" "$work/doctor.txt"
check "the doctor reaches the front scanner" grep -q "^OK   front scanner 127.0.0.1:$front answers" "$work/doctor.txt"
check "the doctor opens the scale's line" grep -q "^OK   scale COM5" "$work/doctor.txt"
check "the doctor names the missing port" grep -q "^FAIL axle-distance sensor COM6" "$work/doctor.txt"
check "the doctor finds the station file" grep -q "^OK   station file" "$work/doctor.txt"
check "the doctor finds the folders writable" grep -q "^OK   log folder" "$work/doctor.txt"
check "the doctor fails only where it should" test "$(grep -c '^FAIL' "$work/doctor.txt")" = 1

kill "$sim"; wait "$sim" 2>/dev/null || true
status=0
"$cli" doctor --workdir "$home/bin" --connect-timeout 1000 > "$work/doctor2.txt" 2>&1 || status=$?
check "the doctor names a scanner that is gone" grep -q "^FAIL left scanner 127.0.0.1:$port" "$work/doctor2.txt"
check "the doctor fails then" test $status -eq 2

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all package checks passed"
