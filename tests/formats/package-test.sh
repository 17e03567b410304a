#!/usr/bin/env bash
# Makes the Debian package from this build, installs it with dpkg, checks that
# hosts find the VST3 and the LV2 in the system's folders, removes it and
# checks that every file it installed is gone. Changes the system, so it runs
# only as root, and removes the package again whatever happens.
set -euo pipefail
build_dir="$1"
host_command="$2"
uri="$3"
package=qel-tilvar
skip=77

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root"
  exit $skip
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "SKIP: $package is installed already; this test would remove it"
  exit $skip
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then dpkg -r "$package" > /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$work" > "$work/cpack.log" || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/*.deb)

installed=1
dpkg -i "$deb" > /dev/null
dpkg-query -L "$package" > "$work/files"

for path in "/usr/lib/vst3/QEL TILVAR.vst3" "/usr/lib/lv2/QEL TILVAR.lv2/manifest.ttl" /usr/bin/qel-tilvar \
            /usr/share/applications/qel-tilvar.desktop /usr/share/icons/hicolor/scalable/apps/qel-tilvar.svg \
            /usr/share/doc/qel-tilvar/copyright; do
  [ -e "$path" ] || fail "the package installed no $path"
done

# Hosts find both plug-ins in the system's folders, not in a home folder.
export HOME="$work/home"
mkdir -p "$HOME"
scan=$("$host_command" --scan)
grep -qP "^VST3\tQEL TILVAR\tQEL Audio\t/usr/lib/vst3/QEL TILVAR.vst3$" <<<"$scan" || fail "the host's scan finds no system VST3:
$scan"
grep -qP "^LV2\tQEL TILVAR\tQEL Audio\t\Q$uri\E$" <<<"$scan" || fail "the host's scan finds no LV2:
$scan"
lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri"

dpkg -r "$package" > /dev/null
installed=0

left=$(while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then echo "$path"; fi
  if [ -d "$path" ] && [ -z "$(ls -A "$path")" ]; then echo "$path (empty folder)"; fi
done < "$work/files")
[ -z "$left" ] || fail "dpkg -r left behind:
$left"
echo "ok: $(basename "$deb") installs where hosts look and removes cleanly"
