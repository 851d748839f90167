#!/usr/bin/env bash
# Demo: installs what is missing, builds, starts the local airline site on a
# loopback port and opens Darevuze in test mode against it, with a private
# configuration folder that lasts between runs. The site ends with the script.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

bash scripts/deps.sh

build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target darevuze darevuze-site-local darevuze-replay

# The demo keeps its site, configuration and flight between runs, so a flight
# left open when the window closed is offered again at the next run. A new demo:
# rm -rf "$build/demo".
demo="${DEMO_DIR:-$build/demo}"
mkdir -p "$demo"
chmod 700 "$demo"
site_pid=""
encerrar() {
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  rm -f "$demo/porta.nova"
}
trap encerrar EXIT INT TERM

# The password is set once, with the new database; setting it again would revoke
# the key the program keeps. It goes to the site in a file only this user reads,
# never on the command line, where every local user sees it in ps.
pilotos=()
if [ ! -s "$demo/site.db" ] || [ ! -s "$demo/senha" ]; then
  rm -f "$demo/site.db"
  (umask 077 && echo "voar-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')" >"$demo/senha")
  (umask 077 && echo "ZIV001:$(cat "$demo/senha")" >"$demo/piloto")
  pilotos=(--pilotos-de "$demo/piloto")
fi
senha="$(cat "$demo/senha")"

# The same port as last time when it is free: a saved flight belongs to one address.
subir_site() {
  rm -f "$demo/porta.nova"
  "$build/tools/site-local/darevuze-site-local" --porta "$1" --arquivo-porta "$demo/porta.nova" \
    --banco "$demo/site.db" "${pilotos[@]}" 2>>"$demo/site.log" >/dev/null &
  site_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$demo/porta.nova" ] && return 0
    kill -0 "$site_pid" 2>/dev/null || { site_pid=""; return 1; }
    sleep 0.1
  done
  kill "$site_pid" 2>/dev/null || true
  site_pid=""
  return 1
}
if ! { [ -s "$demo/porta" ] && subir_site "$(cat "$demo/porta")"; }; then
  subir_site 0 || { tail -n 20 "$demo/site.log" >&2; echo "O site local não respondeu." >&2; exit 1; }
fi
mv "$demo/porta.nova" "$demo/porta"
url="http://127.0.0.1:$(cat "$demo/porta")"

mkdir -p "$demo/appdata/Darevuze"
cfg="$demo/appdata/Darevuze/config.json"
if [ ! -s "$cfg" ] || ! grep -q "\"$url\"" "$cfg"; then
  printf '{\n "url": "%s"\n}\n' "$url" >"$cfg"
fi

echo "Site local da companhia: $url (dados e log em $demo)"
echo "Entre com o código ZIV001 e a senha $senha"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Sem tela disponível: rode sob o Xvfb com  apt-get install -y xvfb xauth && xvfb-run -a bash scripts/run.sh"
  exit 0
fi
# Test mode is what lets these variables in; the local site also answers the METAR path.
# No session bus for the program: the demo's key stays in the demo's folder and
# never replaces a key in the user's own credential store.
APPDATA="$demo/appdata" DAREVUZE_SITE_PADRAO="$url" DAREVUZE_METAR_URL="$url" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/darevuze-demo" "$build/ui/darevuze" --teste
