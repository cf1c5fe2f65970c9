#!/usr/bin/env bash
# Builds the Debian packages tarvonix and tarvonix-sim from a build folder, checks them with
# lintian (no error, no hardening tag), installs them with apt-get over a package of the earlier
# layout (the program inside its working folder), runs the installed programs as root, as a member
# of the group tarvonix and as another user, shows that a member cannot change what root runs,
# and purges the packages again.
# It changes the system (packages, a group, a user of its own), so it runs only as root with
# TARVONIX_PACKAGE_TEST=1 (a throw-away machine); otherwise it is skipped. A run that failed
# half-way is cleaned up by the next one.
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
program_dir=/usr/lib/tarvonix
group=tarvonix
address=127.0.10.80 # the simulated scale
outsider=nobody     # not in the group
member=tarvonix-test # made here and added to the group, as an administrator would
override="root root 750 $folder" # an administrator's dpkg-statoverride
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "package test FAILED: $*" >&2
  exit 1
}

# What the runs below leave in the working folder.
remove_working_files() {
  [ -d "$folder" ] && find "$folder" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

sim=
work=
made_group=
cleanup() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null
    wait "$sim" 2>/dev/null
  fi
  [ -n "$work" ] && rm -rf "$work"
  remove_working_files
  [ "$(dpkg-statoverride --list "$folder")" = "$override" ] && dpkg-statoverride --remove "$folder"
  for p in tarvonix tarvonix-sim; do
    if installed "$p" || dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q config-files; then
      apt-get purge -y "$p" >/dev/null 2>&1
    fi
  done
  getent passwd "$member" >/dev/null && userdel "$member"
  [ -n "$made_group" ] && getent group "$group" >/dev/null && groupdel "$group"
}
cleanup
trap cleanup EXIT
getent group "$group" >/dev/null || made_group=1

# A clean environment, so that no display of the caller decides between window and console.
run_as() {
  local who=$1
  shift
  (cd / && runuser -u "$who" -- env -i PATH=/usr/bin:/bin HOME=/nonexistent LANG=C.UTF-8 "$@")
}

# A command as the member, its complaints left out: some are expected.
as_member() { runuser -u "$member" -- "$@" 2>/dev/null; }

# Scales.txt names the simulated scale, so no network search is made; no COM name opens a device.
# Without them a run would broadcast into the machine's network, so a failed write ends the test.
# A second argument adds lines to [Global].
write_settings() {
  printf '%s\r\n' "$address" >"$1/Scales.txt" || fail "cannot write $1/Scales.txt"
  {
    printf '[Global]\r\nAutoload=1\r\n%s[Ports]\r\n' "${2:-}"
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

# The files of a package, without folders, one a line, sorted.
contents() {
  dpkg-deb -c "$1" | grep -v '^d' | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sort
}

has_dependency() { grep -qE "(^|, )$2( |,|$)" <<<"$(dpkg-deb -f "$1" Depends)"; }

echo "== building the packages"
debs=$("$source_dir/scripts/package" "$build") || fail "scripts/package"
echo "$debs"
deb=$(grep '/tarvonix_[^/]*\.deb$' <<<"$debs")
sim_deb=$(grep '/tarvonix-sim_[^/]*\.deb$' <<<"$debs")
[ -f "$deb" ] && [ -f "$sim_deb" ] || fail "the two packages were not built"

for d in adduser fonts-dejavu-core qt6-qpa-plugins libqt6core6 libqt6widgets6 libqt6network6 \
  libqt6serialport6 libc6; do
  has_dependency "$deb" "$d" || fail "tarvonix does not depend on $d"
done
[ "$(dpkg-deb -f "$deb" Suggests)" = tarvonix-sim ] || fail "tarvonix does not suggest tarvonix-sim"
for d in libqt6core6 libqt6network6 libc6; do
  has_dependency "$sim_deb" "$d" || fail "tarvonix-sim does not depend on $d"
done

# Exactly these, and no tests, benchmarks or libraries.
expected=$(
  cat <<'LIST'
./usr/bin/tarvonix -> ../lib/tarvonix/tarvonix
./usr/lib/tarvonix/WorkingFolder.txt
./usr/lib/tarvonix/tarvonix
./usr/share/applications/tarvonix.desktop
./usr/share/doc/tarvonix/changelog.gz
./usr/share/doc/tarvonix/copyright
./usr/share/doc/tarvonix/examples/messages.csv
./usr/share/doc/tarvonix/examples/products.csv
./usr/share/icons/hicolor/scalable/apps/tarvonix.svg
./usr/share/lintian/overrides/tarvonix
./usr/share/man/man1/tarvonix.1.gz
./usr/share/tarvonix/report.schema.json
LIST
)
actual=$(contents "$deb")
[ "$actual" = "$expected" ] || fail "tarvonix's contents differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
dpkg-deb -c "$deb" | grep " \./opt/tarvonix/$" >/dev/null || fail "tarvonix does not hold the folder $folder"
[ "$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/tarvonix/WorkingFolder.txt)" = "$folder" ] ||
  fail "WorkingFolder.txt does not name $folder"
expected=$(
  cat <<'LIST'
./usr/bin/tarvonix-sim
./usr/share/doc/tarvonix-sim/changelog.gz
./usr/share/doc/tarvonix-sim/copyright
./usr/share/man/man1/tarvonix-sim.1.gz
LIST
)
actual=$(contents "$sim_deb")
[ "$actual" = "$expected" ] || fail "tarvonix-sim's contents differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

echo "== lintian"
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup installs it)"
# Pedantic and informational tags shown too: the hardening ones are among them. Only errors fail
# lintian itself.
tags=$(lintian --no-cfg --pedantic --display-info --fail-on error "$deb" "$sim_deb") || {
  echo "$tags"
  fail "lintian found errors"
}
echo "$tags"
# A binary built without one of Debian's hardening flags (fortify, stack protector, RELRO, bind
# now, PIE) shows as a hardening tag.
! grep -q 'hardening-' <<<"$tags" || fail "lintian: not built with Debian's hardening flags"

# The layout before this one: the program in its working folder, /usr/bin/tarvonix a link to it,
# the same group and folder. Made from this package, one version earlier.
earlier_deb() {
  local tree=$work/earlier
  dpkg-deb -R "$deb" "$tree" || fail "dpkg-deb -R"
  mv "$tree/usr/lib/tarvonix/tarvonix" "$tree$folder/tarvonix"
  rm -r "$tree/usr/lib/tarvonix"
  ln -sfn "$folder/tarvonix" "$tree/usr/bin/tarvonix"
  sed -i "s/^Version: .*/&~earlier/" "$tree/DEBIAN/control"
  (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | xargs -0 md5sum) \
    >"$tree/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -b "$tree" "$work/tarvonix-earlier.deb" >/dev/null ||
    fail "dpkg-deb -b"
  echo "$work/tarvonix-earlier.deb"
}

# What the working folder holds: every entry with its owner, group, mode and content.
folder_state() {
  (cd "$folder" && find . -mindepth 1 ! -path ./tarvonix -printf '%p %u:%g %m\n' -type f \
    -exec sha256sum {} + | sort)
}

work=$(mktemp -d)
chmod 755 "$work"

echo "== the earlier layout, then this package over it"
useradd --system --no-create-home --shell /usr/sbin/nologin "$member" || fail "useradd $member"
earlier=$(earlier_deb)
apt-get install -y "$earlier" "$sim_deb" || fail "apt-get install of the earlier layout"
[ "$(readlink -f /usr/bin/tarvonix)" = "$folder/tarvonix" ] || fail "the earlier layout is not installed"
adduser --quiet "$member" "$group" || fail "adduser $member $group"

echo "== the simulated scale on $address"
mkdir "$work/scale"
/usr/bin/tarvonix-sim --address "$address" --files "$work/scale" --sales 3 >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q ready "$work/sim.out" && break; sleep 0.1; done
grep -q ready "$work/sim.out" || fail "tarvonix-sim did not start: $(cat "$work/sim.out")"

write_settings "$folder"
chown "$member:$group" "$folder/Scales.txt" "$folder/Tarvonix.ini"
run_as "$member" tarvonix --console READ 8 0 || fail "the earlier layout's run ended with $?"
check_sales "$folder/Transact$address.csv"
as_member mkdir -p "$folder/archive/2026-12-15T16-42-07" || fail "$member cannot write $folder"
printf 'earlier sales\r\n' | as_member tee "$folder/archive/2026-12-15T16-42-07/Transact$address.csv" \
  >/dev/null || fail "$member cannot write $folder"
printf 'a file of the shop\r\n' | as_member tee "$folder/Products.csv" >/dev/null ||
  fail "$member cannot write $folder"
earlier_state=$(folder_state)
log_lines=$(wc -l <"$folder/Tv.log")

echo "== installing"
(cd "$(dirname "$deb")" && apt-get install -y "./$(basename "$deb")" "./$(basename "$sim_deb")") ||
  fail "apt-get install"
[ "$(readlink -f /usr/bin/tarvonix)" = "$program_dir/tarvonix" ] || fail "/usr/bin/tarvonix does not lead to $program_dir/tarvonix"
[ ! -e "$folder/tarvonix" ] || fail "the upgrade left the earlier program in $folder"
[ "$(folder_state)" = "$earlier_state" ] ||
  fail "the upgrade changed the working folder:"$'\n'"$(diff <(echo "$earlier_state") <(folder_state))"
version=$(run_as root tarvonix --version) || fail "tarvonix --version"
[ "$version" = "tarvonix $(dpkg-deb -f "$deb" Version)" ] || fail "tarvonix --version said: $version"
echo "$version"

gid=$(getent group "$group" | cut -d: -f3)
[ -n "$gid" ] || fail "no group $group"
[ -z "$made_group" ] || [ "$gid" -lt 1000 ] || fail "the group $group is no system group (gid $gid)"
[ "$(stat -c '%U:%G %a' "$folder")" = "root:$group 2775" ] ||
  fail "$folder is $(stat -c '%U:%G %a' "$folder"), expected root:$group 2775"

echo "== $member, the files of the earlier layout found where they were"
run_as "$member" tarvonix --console READ 8 0 || fail "the run as $member after the upgrade ended with $?"
[ "$(wc -l <"$folder/Tv.log")" -gt "$log_lines" ] || fail "the run after the upgrade did not log in $folder"
check_sales "$folder/Transact$address.csv"

echo "== what root runs, a member of $group cannot change"
# Neither the program, nor its setting, nor a folder on the way to them is writable by anyone
# but root...
for path in / /usr /usr/bin /usr/lib "$program_dir" "$program_dir/tarvonix" \
  "$program_dir/WorkingFolder.txt"; do
  [ "$(stat -c %u "$path")" = 0 ] || fail "$path does not belong to root"
  mode=$(stat -c %a "$path")
  [ $((8#$mode & 8#022)) -eq 0 ] || fail "$path is writable by its group or others (mode $mode)"
done
# ...so a member can neither move nor replace them, nor put beside the program what Qt reads.
! as_member mv "$program_dir/tarvonix" "$program_dir/moved" || fail "$member moved the program"
! as_member cp /bin/true "$program_dir/tarvonix" || fail "$member replaced the program"
! as_member ln -sfn /bin/true /usr/bin/tarvonix || fail "$member replaced /usr/bin/tarvonix"
! as_member cp /dev/null "$program_dir/qt.conf" || fail "$member put a qt.conf beside the program"
! as_member mkdir "$program_dir/platforms" || fail "$member made a plugin folder beside the program"
! as_member cp /dev/null "$program_dir/WorkingFolder.txt" || fail "$member changed the setting"
# What a member leaves in the working folder is no part of the program: Qt reads no qt.conf
# there (this one would leave the window without its platform plugin) and no plugin folder.
printf '[Paths]\nPlugins=/nonexistent\n' >"$work/qt.conf"
as_member cp "$work/qt.conf" "$folder/qt.conf" || fail "$member cannot write $folder"
as_member mkdir "$folder/platforms" || fail "$member cannot write $folder"

echo "== root, working folder $folder, in the window"
write_settings "$folder" $'SummarySeconds=0\r\n'
rm "$folder/Transact$address.csv"
run_as root tarvonix -platform offscreen --all READ 8 0 || fail "root's run in the window ended with $?"
check_sales "$folder/Transact$address.csv"
rm -r "$folder/qt.conf" "$folder/platforms"

echo "== root, working folder $folder"
write_settings "$folder"
run_as root tarvonix --console --report "$work/report.json" READ 8 0 || fail "the run as root ended with $?"
check_sales "$folder/Transact$address.csv"
# The installed schema is the one the man page names, and the result file keeps to it.
schema=/usr/share/tarvonix/report.schema.json
cmp -s "$schema" "$source_dir/docs/report.schema.json" || fail "$schema is not docs/report.schema.json"
python3 -c 'import json, sys, jsonschema
jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))' "$schema" "$work/report.json" ||
  fail "the result file does not keep to $schema"

echo "== $outsider, working folder $folder (expected: cannot be written)"
status=0
errors=$(run_as "$outsider" tarvonix --console READ 8 0 2>&1 >/dev/null) || status=$?
echo "$errors"
[ "$status" -eq 2 ] || fail "the run as $outsider ended with $status, expected 2"
grep -qF "$folder" <<<"$errors" && grep -qF -- "--dir" <<<"$errors" &&
  grep -qF "adduser $outsider $group" <<<"$errors" ||
  fail "the error does not name $folder, adduser $outsider $group and --dir"

# After root's run, so that this one rewrites the logs root's run made.
echo "== $member, working folder $folder"
rm "$folder/Transact$address.csv"
run_as "$member" tarvonix --console READ 8 0 || fail "the run as $member ended with $?"
check_sales "$folder/Transact$address.csv"
[ "$(stat -c '%U:%G' "$folder/Transact$address.csv")" = "$member:$group" ] ||
  fail "the sales file is $(stat -c '%U:%G' "$folder/Transact$address.csv"), expected $member:$group"

echo "== $outsider, --dir in a folder of that user"
own=$work/user
mkdir "$own"
write_settings "$own"
chown -R "$outsider" "$own"
run_as "$outsider" tarvonix --console --dir "$own" READ 8 0 || fail "the run as $outsider with --dir ended with $?"
check_sales "$own/Transact$address.csv"
[ "$(stat -c %U "$own/Transact$address.csv")" = "$outsider" ] || fail "the sales file does not belong to $outsider"

echo "== an owner and mode set with dpkg-statoverride outlast a reinstallation"
dpkg-statoverride --update --add $override || fail "dpkg-statoverride --update --add"
(cd "$(dirname "$deb")" && apt-get install -y --reinstall "./$(basename "$deb")") || fail "apt-get install --reinstall"
[ "$(stat -c '%U:%G %a' "$folder")" = "root:root 750" ] ||
  fail "after a reinstallation $folder is $(stat -c '%U:%G %a' "$folder"), expected the override's root:root 750"
dpkg-statoverride --remove "$folder" || fail "dpkg-statoverride --remove"

echo "== purging"
kill "$sim"
wait "$sim" 2>/dev/null
sim=
remove_working_files
apt-get purge -y tarvonix tarvonix-sim || fail "apt-get purge"
for p in tarvonix tarvonix-sim; do
  ! installed "$p" || fail "$p is still installed"
done
for f in "$folder" /usr/bin/tarvonix /usr/bin/tarvonix-sim /usr/share/doc/tarvonix \
  /usr/share/doc/tarvonix-sim /usr/share/icons/hicolor/scalable/apps/tarvonix.svg; do
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is left after purging the packages"
done
# The group outlasts a purge: files its members wrote, kept in the folder or elsewhere, belong to it.
getent group "$group" >/dev/null || fail "the purge removed the group $group"
echo "package test passed"
