#!/bin/sh
# Runs the credential-store tests inside a private D-Bus session with a throw-away,
# unlocked keyring, so the pilot's own keyring is never touched.
# Usage: cofre_dbus.sh <test binary>
set -eu
binario="$1"
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  echo "dbus-run-session or gnome-keyring-daemon missing: the tests will skip" >&2
  exec "$binario" --gtest_filter="ChaveiroSistema*"
fi
casa="$(mktemp -d "${TMPDIR:-/tmp}/darevuze-cofre.XXXXXX")"
trap 'rm -rf "$casa"' EXIT INT TERM
mkdir -m 700 "$casa/run"
export HOME="$casa" XDG_DATA_HOME="$casa/dados" XDG_CONFIG_HOME="$casa/config" XDG_RUNTIME_DIR="$casa/run"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c '
  printf %s "senha-descartavel" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$0" --gtest_filter="ChaveiroSistema*"
' "$binario"
