#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12. Idempotent, non-interactive.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libwebp-dev libheif-dev
  libtbb-dev libfreetype-dev zlib1g-dev libfmt-dev libcurl4-openssl-dev libssl-dev uuid-dev
  libgtest-dev libgmock-dev
  fonts-roboto-unhinted icc-profiles-free
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  xvfb xauth dbus dbus-x11 xdotool x11-apps imagemagick locales openssl
  libtiff-tools qpdf poppler-utils libimage-exiftool-perl
  python3
  desktop-file-utils appstream lintian dpkg-dev file gtk-update-icon-cache libglib2.0-bin x11-utils
)
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's packages, from the committed lock file.
if [ -f ui/package-lock.json ]; then
  if [ ! -d ui/node_modules ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then
    (cd ui && npm ci --no-audit --no-fund)
  fi
fi
