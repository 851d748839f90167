#!/usr/bin/env bash
# Demo: installs what is missing, builds, starts the local airline site on a free
# loopback port and opens Darevuze in test mode against it, with a private
# configuration folder. Everything it starts ends with it.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

bash scripts/deps.sh

build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target darevuze darevuze-site-local darevuze-replay

demo="$(mktemp -d "${TMPDIR:-/tmp}/darevuze-demo.XXXXXX")"
chmod 700 "$demo"
site_pid=""
encerrar() {
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  rm -rf "$demo"
}
trap encerrar EXIT INT TERM

senha="voar-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
"$build/tools/site-local/darevuze-site-local" --porta 0 --arquivo-porta "$demo/porta" \
  --banco "$demo/site.db" --piloto "ZIV001:$senha" 2>"$demo/site.log" >/dev/null &
site_pid=$!
for _ in $(seq 1 100); do
  [ -s "$demo/porta" ] && break
  kill -0 "$site_pid" 2>/dev/null || { cat "$demo/site.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$demo/porta" ] || { echo "O site local não respondeu." >&2; exit 1; }
url="http://127.0.0.1:$(cat "$demo/porta")"

mkdir -p "$demo/appdata/Darevuze"
printf '{\n "url": "%s"\n}\n' "$url" >"$demo/appdata/Darevuze/config.json"

echo "Site local da companhia: $url (log em $demo/site.log)"
echo "Entre com o código ZIV001 e a senha $senha"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Sem tela disponível: rode sob o Xvfb com  apt-get install -y xvfb xauth && xvfb-run -a bash scripts/run.sh"
  exit 0
fi
# Test mode is what lets these variables in; the local site also answers the METAR path.
APPDATA="$demo/appdata" DAREVUZE_SITE_PADRAO="$url" DAREVUZE_METAR_URL="$url" "$build/ui/darevuze" --teste
