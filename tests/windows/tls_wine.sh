#!/usr/bin/env bash
# Runs the Windows TLS test program with the test servers on this side of wine.
#   tls_wine.sh <servidor_tls_nativo> <emulator...> <teste_windows_tls.exe>
set -u
servidor="$1"
shift
pasta="$(mktemp -d "${TMPDIR:-/tmp}/darevuze-tls.XXXXXX")" || exit 125
"$servidor" "$pasta" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$pasta"' EXIT
for _ in $(seq 1 200); do
  [ -s "$pasta/tls.json" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "o servidor de teste TLS parou" >&2; exit 1; }
  sleep 0.05
done
[ -s "$pasta/tls.json" ] || { echo "o servidor de teste TLS não começou" >&2; exit 1; }
# wine's drive Z: is the root of this machine.
DAREVUZE_TLS_PASTA="Z:${pasta//\//\\}" "$@"
