#!/bin/sh
# Runs the credential-store tests inside a private D-Bus session with a throw-away,
# unlocked keyring, so the pilot's own keyring is never touched.
# Usage: cofre_dbus.sh <test binary>
set -eu
binario="$1"
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v dbus-daemon >/dev/null 2>&1 ||
   ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
  echo "dbus-run-session, dbus-daemon or gnome-keyring-daemon missing: the tests will skip" >&2
  unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
  exec "$binario" --gtest_filter="ChaveiroSistema*"
fi
casa="$(mktemp -d "${TMPDIR:-/tmp}/darevuze-cofre.XXXXXX")"
trap 'rm -rf "$casa"' EXIT INT TERM
mkdir -m 700 "$casa/run"
export HOME="$casa" XDG_DATA_HOME="$casa/dados" XDG_CONFIG_HOME="$casa/config" XDG_RUNTIME_DIR="$casa/run"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c '
  # A keyring that does not come up in time leaves no store: the tests skip.
  limite=""
  command -v timeout >/dev/null 2>&1 && limite="timeout 20"
  printf %s "senha-descartavel" | $limite gnome-keyring-daemon --unlock --components=secrets >/dev/null ||
    echo "gnome-keyring-daemon did not start: the tests will skip" >&2
  exec "$0" --gtest_filter="ChaveiroSistema*"
' "$binario"
