#!/usr/bin/env bash
# Builds the Debian package from the install rules and checks it: lintian without errors, the
# files a desktop needs, and dependencies found by dpkg-shlibdeps rather than listed by hand.
set -euo pipefail
build_dir=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build_dir" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/vorlumen_*_amd64.deb)
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "vorlumen_${version}_amd64.deb" ] || { echo "unexpected name $deb"; exit 1; }

if ! report=$(lintian --fail-on error "$deb" 2>&1); then
  echo "lintian found errors:"; echo "$report"; exit 1
fi

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in ./usr/bin/vorlumen \
         ./usr/share/applications/org.vorlumen.Vorlumen.desktop \
         ./usr/share/metainfo/org.vorlumen.Vorlumen.metainfo.xml \
         ./usr/share/icons/hicolor/48x48/apps/org.vorlumen.Vorlumen.png \
         ./usr/share/icons/hicolor/256x256/apps/org.vorlumen.Vorlumen.png \
         ./usr/share/doc/vorlumen/copyright; do
  grep -qxF "$f" <<<"$contents" || { echo "missing in package: $f"; exit 1; }
done
# Nothing outside /usr: removing the package leaves nothing behind.
if grep -v '^\./usr/\|^\./$' <<<"$contents" | grep -q .; then
  echo "files outside /usr:"; grep -v '^\./usr/\|^\./$' <<<"$contents"; exit 1
fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libturbojpeg0 libtiff6 libheif1 libtbb12; do
  grep -q "$lib" <<<"$depends" || { echo "dependency $lib not found: $depends"; exit 1; }
done
echo "ok: $(basename "$deb")"
