#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

PACOTES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev qtkeychain-qt6-dev
  libcpp-httplib-dev libsqlite3-dev
  dbus gnome-keyring
  # Glyphs the default fonts lack, such as the side menu's full-width "＋".
  fonts-droid-fallback
  # Qt's own Brazilian Portuguese texts (qtbase_pt_BR.qm), loaded at start.
  qt6-translations-l10n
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

# As root (the base image, which has no sudo) apt-get runs as it is; as a user,
# through sudo when there is one; otherwise the exact line is shown.
if [ "$(id -u)" -eq 0 ]; then
  como=()
elif command -v sudo >/dev/null 2>&1; then
  como=(sudo)
else
  echo "Faltam pacotes. Rode como root:" >&2
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${faltam[*]}" >&2
  exit 1
fi
echo "Instalando: ${faltam[*]}"
"${como[@]}" apt-get update -qq
"${como[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${faltam[@]}"
