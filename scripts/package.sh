#!/usr/bin/env bash
# Builds an installable Debian package of Kodiva from the application folder dist/:
#   scripts/package.sh [--no-build] [OUTPUT_DIR]     (default OUTPUT_DIR: build/package)
# It installs the application folder as /opt/kodiva, the command /usr/bin/kodiva, a menu
# entry and its icon. Installed, Kodiva keeps its data in ~/.local/share/kodiva.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
if [ "${1:-}" = "--no-build" ]; then build=0; shift; fi
out="$(mkdir -p "${1:-build/package}" && cd "${1:-build/package}" && pwd)"
[ "$build" = 1 ] && scripts/build.sh

for f in kodiva kestro_webview.so kodiva_controller.so ui/index.html ui/fontawesome.ttf ui/app-icon.png; do
  [ -f "dist/$f" ] || { echo "package: dist/$f is missing; build first" >&2; exit 1; }
done

version="0.1.0+git$(git log -1 --format=%cd.%h --date=format:%Y%m%d 2>/dev/null || echo local)"
arch="$(dpkg --print-architecture)"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
root="$stage/root"

install -d "$root/opt/kodiva/ui" "$root/usr/bin" "$root/usr/share/applications" \
  "$root/usr/share/pixmaps" "$root/DEBIAN"
install -m 0755 dist/kodiva "$root/opt/kodiva/kodiva"
install -m 0644 dist/kestro_webview.so dist/kodiva_controller.so "$root/opt/kodiva/"
strip --strip-unneeded "$root/opt/kodiva/kodiva" "$root/opt/kodiva/"*.so
install -m 0644 dist/ui/* "$root/opt/kodiva/ui/"
# Tells the program that its folder is read-only: data goes to the user's own folder.
echo "Installed from the kodiva package; data lives in \$XDG_DATA_HOME/kodiva." > "$root/opt/kodiva/installed-from-package"
ln -s /opt/kodiva/kodiva "$root/usr/bin/kodiva"
install -m 0644 packaging/kodiva.desktop "$root/usr/share/applications/kodiva.desktop"
install -m 0644 ui/app-icon.png "$root/usr/share/pixmaps/kodiva.png"

# The Debian packages the binaries link against, as dpkg-shlibdeps reads them.
mkdir -p "$stage/debian"
echo "Source: kodiva" > "$stage/debian/control"
depends="$(cd "$stage" && dpkg-shlibdeps -O -e "root/opt/kodiva/kodiva" -e "root/opt/kodiva/kestro_webview.so" \
  -e "root/opt/kodiva/kodiva_controller.so" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
cat > "$root/DEBIAN/control" <<CONTROL
Package: kodiva
Version: $version
Architecture: $arch
Maintainer: Kodiva developers <kodiva@localhost>
Depends: $depends, xdg-utils
Section: misc
Priority: optional
Installed-Size: $(du -sk "$root" | cut -f1)
Description: property management for Kenyan landlords
 Kodiva keeps one property's books: units and tenants, monthly rent, metered
 water and service-charge bills, cash and M-Pesa receipts, Paybill statement
 import, expenses, deposit settlements and the KRA 7.5% Monthly Rental Income
 summary, served as a local web application in a window of its own.
CONTROL

deb="$out/kodiva_${version}_${arch}.deb"
dpkg-deb --root-owner-group --build "$root" "$deb" >/dev/null
echo "$deb"
