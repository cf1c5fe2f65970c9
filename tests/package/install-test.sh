#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it with apt-get, runs the installed
# programs as root and as an ordinary user, and removes the package again.
# It changes the system, so it runs only as root with TARVONIX_PACKAGE_TEST=1 (a throw-away
# machine); otherwise it is skipped. A run that failed half-way is cleaned up by the next one.
#   install-test.sh BUILD_DIR
set -uo pipefail

if [ "${TARVONIX_PACKAGE_TEST:-}" != 1 ]; then
  echo "skipped: installs and removes the system package; set TARVONIX_PACKAGE_TEST=1 to run"
  exit 77
fi
[ "$(id -u)" -eq 0 ] || { echo "FAILED: the package test needs root" >&2; exit 1; }

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
folder=/opt/tarvonix
address=127.0.10.80  # the simulated scale
user=nobody
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "package test FAILED: $*" >&2
  exit 1
}

# Working files the runs below leave in the installed folder.
remove_working_files() {
  rm -f "$folder"/Scales.txt "$folder"/Tarvonix.ini "$folder"/Tv.log "$folder"/Tvt.log \
    "$folder"/log.dat "$folder"/convert.log "$folder"/Transact*.*
}

sim=
work=
cleanup() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null
    wait "$sim" 2>/dev/null
  fi
  [ -n "$work" ] && rm -rf "$work"
  remove_working_files
  if dpkg-query -W -f='${Status}' tarvonix 2>/dev/null | grep -q installed; then
    apt-get purge -y tarvonix >/dev/null 2>&1
  fi
}
cleanup
trap cleanup EXIT

# A clean environment, so that no display of the caller decides between window and console.
run_as_root() { (cd / && env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 "$@"); }
run_as_user() {
  (cd / && runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 "$@")
}

# Scales.txt names the simulated scale, so no network search is made; no COM name opens a device.
# Without them a run would broadcast into the machine's network, so a failed write ends the test.
write_settings() {
  printf '%s\r\n' "$address" >"$1/Scales.txt" || fail "cannot write $1/Scales.txt"
  {
    printf '[Global]\r\nAutoload=1\r\n[Ports]\r\n'
    for n in 1 2 3 4 5 6 7 8 9; do printf 'COM%s=\r\n' "$n"; done
  } >"$1/Tarvonix.ini" || fail "cannot write $1/Tarvonix.ini"
}

# Header and one line per sale, each ending in CR LF.
check_sales() {
  [ -f "$1" ] || fail "no sales file $1"
  local lines
  lines=$(grep -c $'\r$' "$1")
  [ "$lines" -eq 4 ] || fail "$1 has $lines lines, expected a header and 3 sales"
}

echo "== building the package"
deb=$("$source_dir/scripts/package" "$build") || fail "scripts/package"
[ -f "$deb" ] || fail "no package built ($deb)"
echo "$deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in fonts-dejavu-core qt6-qpa-plugins libqt6core6 libqt6widgets6 libqt6network6 \
  libqt6serialport6 libc6; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || fail "Depends lacks $d"
done

# Exactly these, and no tests, benchmarks or libraries.
expected=$(
  cat <<'LIST'
./opt/tarvonix/tarvonix
./usr/bin/tarvonix -> /opt/tarvonix/tarvonix
./usr/bin/tarvonix-sim
./usr/share/applications/tarvonix.desktop
./usr/share/doc/tarvonix/examples/messages.csv
./usr/share/doc/tarvonix/examples/products.csv
./usr/share/man/man1/tarvonix-sim.1.gz
./usr/share/man/man1/tarvonix.1.gz
LIST
)
contents=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sort)
[ "$contents" = "$expected" ] || fail "package contents differ:"$'\n'"$(diff <(echo "$expected") <(echo "$contents"))"

echo "== installing"
(cd "$(dirname "$deb")" && apt-get install -y "./$(basename "$deb")") || fail "apt-get install"
[ "$(readlink -f /usr/bin/tarvonix)" = "$folder/tarvonix" ] || fail "/usr/bin/tarvonix does not lead to $folder/tarvonix"

version=$(run_as_root tarvonix --version) || fail "tarvonix --version"
[ "$version" = "tarvonix $(dpkg-deb -f "$deb" Version)" ] || fail "tarvonix --version said: $version"
echo "$version"

echo "== the simulated scale on $address"
work=$(mktemp -d)
mkdir "$work/scale"
/usr/bin/tarvonix-sim --address "$address" --files "$work/scale" --sales 3 >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q ready "$work/sim.out" && break; sleep 0.1; done
grep -q ready "$work/sim.out" || fail "tarvonix-sim did not start: $(cat "$work/sim.out")"

echo "== root, working folder $folder"
write_settings "$folder"
run_as_root tarvonix --console READ 8 0 || fail "the run as root ended with $?"
check_sales "$folder/Transact$address.csv"

echo "== $user, working folder $folder (expected: cannot be written)"
status=0
errors=$(run_as_user tarvonix --console READ 8 0 2>&1 >/dev/null) || status=$?
echo "$errors"
[ "$status" -eq 2 ] || fail "the run as $user ended with $status, expected 2"
grep -qF "$folder" <<<"$errors" && grep -qF -- "--dir" <<<"$errors" ||
  fail "the error does not name $folder and --dir"

echo "== $user, --dir in a folder of that user"
own=$work/user
mkdir "$own"
write_settings "$own"
chmod 755 "$work"
chown -R "$user" "$own"
run_as_user tarvonix --console --dir "$own" READ 8 0 || fail "the run as $user with --dir ended with $?"
check_sales "$own/Transact$address.csv"
[ "$(stat -c %U "$own/Transact$address.csv")" = "$user" ] || fail "the sales file does not belong to $user"

echo "== removing"
kill "$sim"
wait "$sim" 2>/dev/null
sim=
remove_working_files
apt-get purge -y tarvonix || fail "apt-get purge"
for f in "$folder" /usr/bin/tarvonix /usr/bin/tarvonix-sim; do
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is left after removing the package"
done
echo "package test passed"
