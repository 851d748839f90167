#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

PACOTES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev qtkeychain-qt6-dev
  libcpp-httplib-dev libsqlite3-dev
  dbus gnome-keyring
  # Glyphs the default fonts lack, such as the side menu's full-width "＋".
  fonts-droid-fallback
)
# Extra packages asked for on the command line (e.g. xvfb xauth for the demo).
PACOTES+=("$@")

faltam=()
for p in "${PACOTES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltam+=("$p")
  fi
done

[ ${#faltam[@]} -eq 0 ] && exit 0

linha="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${faltam[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Faltam pacotes. Rode como root:" >&2
  echo "  $linha" >&2
  exit 1
fi
echo "Instalando: ${faltam[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${faltam[@]}"
