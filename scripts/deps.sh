#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

PACOTES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev qtkeychain-qt6-dev
  libcpp-httplib-dev libsqlite3-dev librapidcheck-dev
  # The support package's zip.
  libminizip-dev
  dbus gnome-keyring
  # Glyphs the default fonts lack, such as the side menu's full-width "＋".
  fonts-droid-fallback
  # Qt's own Brazilian Portuguese texts (qtbase_pt_BR.qm), loaded at start.
  qt6-translations-l10n
  # Locale sources: the number formatting tests switch to a decimal comma.
  locales
)
# Locales with a decimal comma (the pilots' own, and one more).
LOCALIDADES=(pt_BR.UTF-8 de_DE.UTF-8)
# Extra packages asked for on the command line (e.g. xvfb xauth for the demo).
PACOTES+=("$@")

faltam=()
for p in "${PACOTES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltam+=("$p")
  fi
done

# "locale -a" writes pt_BR.UTF-8 as pt_BR.utf8.
tem_localidade() {
  local n
  n="$(echo "$1" | tr 'A-Z' 'a-z' | tr -d '-')"
  locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-' | grep -x "$n" >/dev/null
}
sem_localidade=()
for l in "${LOCALIDADES[@]}"; do
  tem_localidade "$l" || sem_localidade+=("$l")
done

[ ${#faltam[@]} -eq 0 ] && [ ${#sem_localidade[@]} -eq 0 ] && exit 0

# As root (the base image, which has no sudo) apt-get runs as it is; as a user,
# through sudo when there is one; otherwise the exact line is shown.
if [ "$(id -u)" -eq 0 ]; then
  como=()
elif command -v sudo >/dev/null 2>&1; then
  como=(sudo)
else
  echo "Faltam pacotes ou localidades. Rode como root:" >&2
  [ ${#faltam[@]} -eq 0 ] ||
    echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${faltam[*]}" >&2
  for l in "${sem_localidade[@]}"; do
    echo "  localedef -i ${l%%.*} -c -f UTF-8 -A /usr/share/locale/locale.alias $l" >&2
  done
  exit 1
fi
if [ ${#faltam[@]} -gt 0 ]; then
  echo "Instalando: ${faltam[*]}"
  "${como[@]}" apt-get update -qq
  "${como[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${faltam[@]}"
fi
# Listed in /etc/locale.gen too, so that a later locale-gen keeps them.
for l in "${sem_localidade[@]}"; do
  echo "Gerando a localidade $l"
  [ ! -f /etc/locale.gen ] || "${como[@]}" sed -i "s/^# *\($l UTF-8\)$/\1/" /etc/locale.gen
  grep -qx "$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" | "${como[@]}" tee -a /etc/locale.gen >/dev/null
  # A warning gives a non-zero status with the locale written all the same (-c).
  "${como[@]}" localedef -i "${l%%.*}" -c -f UTF-8 -A /usr/share/locale/locale.alias "$l" || true
  if ! tem_localidade "$l"; then
    echo "Não consegui gerar a localidade $l" >&2
    exit 1
  fi
done
