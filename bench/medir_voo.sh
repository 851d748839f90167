#!/usr/bin/env bash
# CPU and peak memory of the whole window during one real-time default test
# flight (about four and a half minutes), with the flight page shown and the mini
# panel open, against the local airline site. The window is the pilot's own, built
# by tools/medir ("darevuze-medir --voo" flies it unattended). Linux: reads /proc.
#
#   bash bench/medir_voo.sh              # under Xvfb when installed, else offscreen
#   PLATAFORMA=offscreen bash bench/medir_voo.sh
#   BUILD_DIR=build-rel bash bench/medir_voo.sh
#   PAGINAS=1 bash bench/medir_voo.sh
#   CALLGRIND=/tmp/voo.cg bash bench/medir_voo.sh   # instructions of the flight
#
# Prints the CPU time from the flight's start to its arrival as a share of one
# core, the peak resident memory (VmHWM) at the end, and the logbook file's
# growth over the flight, scaled to one hour, and each thread's share. With
# PAGINAS=1, each page of the menu is first left idle for ten seconds and its
# wake-ups are counted (the peak then includes every page built).
# With CALLGRIND (a file), the window runs under valgrind's callgrind, which
# counts only from the flight's start to its arrival and writes the profile
# there; the count does not depend on the machine or its load (the CPU figures
# then are valgrind's, not the program's).
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

build="${BUILD_DIR:-build-rel}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target darevuze-medir darevuze-site-local >/dev/null

plataforma="${PLATAFORMA:-}"
if [ -z "$plataforma" ]; then
  if command -v xvfb-run >/dev/null; then plataforma=xvfb; else plataforma=offscreen; fi
fi

pasta="$(mktemp -d "${TMPDIR:-/tmp}/darevuze-medir.XXXXXX")"
chmod 700 "$pasta"
site_pid=""
prog_pid=""
encerrar() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  rm -rf "$pasta"
}
trap encerrar EXIT INT TERM

senha="medir-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
"$build/tools/site-local/darevuze-site-local" --porta 0 --arquivo-porta "$pasta/porta" \
  --banco "$pasta/site.db" --piloto "ZIV001:$senha" 2>"$pasta/site.log" >/dev/null &
site_pid=$!
for _ in $(seq 1 100); do
  [ -s "$pasta/porta" ] && break
  sleep 0.1
done
[ -s "$pasta/porta" ] || { cat "$pasta/site.log" >&2; exit 1; }
url="http://127.0.0.1:$(cat "$pasta/porta")"

# Signed in beforehand: the key goes into the private configuration, and no
# session bus is reachable, so the user's own credential store is never touched.
chave="$(curl -fsS -H 'Content-Type: application/json' \
  -d "{\"login\": \"ZIV001\", \"senha\": \"$senha\"}" "$url/api/acars-entrar" |
  sed -n 's/.*"chave" *: *"\([^"]*\)".*/\1/p')"
[ -n "$chave" ] || { echo "O site local não deu a chave." >&2; exit 1; }
mkdir -p "$pasta/appdata/Darevuze"
printf '{\n "url": "%s",\n "chave": "%s"\n}\n' "$url" "$chave" >"$pasta/appdata/Darevuze/config.json"

export APPDATA="$pasta/appdata" DAREVUZE_SITE_PADRAO="$url"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/darevuze-medir"
saida="$pasta/saida.txt"
paginas=""
[ "${PAGINAS:-0}" = 1 ] && paginas=--paginas
programa=("$build/tools/medir/darevuze-medir")
folga=1  # valgrind starts the window some twenty times slower
if [ -n "${CALLGRIND:-}" ]; then
  programa=(valgrind -q --tool=callgrind --instr-atstart=no --callgrind-out-file="$CALLGRIND"
    "${programa[@]}")
  folga=20
fi
if [ "$plataforma" = xvfb ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "${programa[@]}" --voo $paginas >"$saida" 2>"$pasta/erros.txt" &
else
  QT_QPA_PLATFORM=offscreen "${programa[@]}" --voo $paginas >"$saida" 2>"$pasta/erros.txt" &
fi
prog_pid=$!

esperar() {  # a marker line, for at most $2 seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    grep -q "^medir: $1" "$saida" && return 0
    sleep 0.1
  done
  echo "Não chegou a \"$1\"." >&2
  cat "$saida" "$pasta/erros.txt" >&2
  exit 1
}
esperar_n() {  # the $2-th line of a marker, for at most $3 seconds
  for _ in $(seq 1 $(( $3 * 10 ))); do
    [ "$(grep -c "^medir: $1" "$saida")" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "Não chegou a \"$1\" ($2)." >&2
  cat "$saida" "$pasta/erros.txt" >&2
  exit 1
}
tiques=$(getconf CLK_TCK)
cpu() {  # user + system ticks of the process
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}
# Each thread: "tid name ticks wake-ups" (wake-ups: voluntary context switches).
fios() {
  local t
  for t in /proc/"$1"/task/*; do
    [ -r "$t/stat" ] || continue
    echo "${t##*/} $(tr ' ' '_' <"$t/comm") $(sed 's/.*) //' "$t/stat" | awk '{ print $12 + $13 }')" \
      "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status")"
  done
}

esperar "pid" $((30 * folga))
pid="$(sed -n 's/^medir: pid //p' "$saida")"
if [ -n "$paginas" ]; then
  # Each page idle: the wake-ups of all threads, and of the window's own thread.
  echo "páginas paradas (despertares por segundo: todos os fios, o da janela):"
  for k in $(seq 1 8); do
    esperar_n "pagina [a-z]" "$k" 60
    p0=$(date +%s.%N); fios "$pid" >"$pasta/pag0"
    esperar_n "fim da pagina" "$k" 30
    p1=$(date +%s.%N); fios "$pid" >"$pasta/pag1"
    nome=$(grep "^medir: pagina [a-z]" "$saida" | sed -n "${k}s/^medir: pagina //p")
    awk -v t0="$p0" -v t1="$p1" -v pid="$pid" -v n="$nome" 'NR == FNR { w[$1] = $4; next }
      { d = ($4 - w[$1]) / (t1 - t0); s += d
        if ($1 == pid) j = d; else if (d >= 0.5) o = o sprintf(" %s %.1f", $2, d) }
      END { printf "  %-14s %6.2f %6.2f %s\n", n, s, j, (o == "" ? "" : " (outros:" o ")") }' \
      "$pasta/pag0" "$pasta/pag1"
  done
fi
esperar "voo iniciado" $((60 * folga))
[ -z "${CALLGRIND:-}" ] || callgrind_control -i on "$pid" >/dev/null
t0=$(date +%s.%N); c0=$(cpu "$pid"); fios "$pid" >"$pasta/fios0"
diario="$pasta/appdata/Darevuze/diario.sqlite"
tamanho() { stat -c %s "$diario" 2>/dev/null || echo 0; }
d0=$(tamanho)
esperar "chegada" 600
t1=$(date +%s.%N); c1=$(cpu "$pid"); fios "$pid" >"$pasta/fios1"
[ -z "${CALLGRIND:-}" ] || callgrind_control -i off "$pid" >/dev/null
esperar "enviado" $((60 * folga))
pico=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
wait "$prog_pid" || true
prog_pid=""
# Closed, the logbook holds all it was handed (SQLite folds its journal back in).
d1=$(tamanho)

grep -E '^medir: (info|erro)' "$saida" || true
awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$tiques" -v pico="$pico" -v p="$plataforma" \
  -v d0="$d0" -v d1="$d1" 'BEGIN {
  s = t1 - t0; cpu = (c1 - c0) / hz
  printf "plataforma: %s\n", p
  printf "voo: %.1f s de relógio, %.2f s de CPU = %.3f %% de um núcleo\n", s, cpu, 100 * cpu / s
  printf "memória residente no pico: %.1f MB\n", pico / 1024
  printf "diário de bordo: %.0f KB antes, %.0f KB depois = %.0f KB por hora de voo\n", d0 / 1024, d1 / 1024, (d1 - d0) / 1024 * 3600 / s
}'
if [ -n "${CALLGRIND:-}" ]; then
  echo "callgrind, do início à chegada: $(callgrind_annotate "$CALLGRIND" 2>/dev/null |
    awk '/PROGRAM TOTALS/ { gsub(",", "", $1); printf "%.1f M instruções", $1 / 1e6 }') ($CALLGRIND)"
fi
# Per thread, over the same span (a thread that began after the start counts
# from zero).
echo "por fio (CPU, despertares por segundo):"
awk -v t0="$t0" -v t1="$t1" -v hz="$tiques" 'NR == FNR { c[$1] = $3; w[$1] = $4; next }
  { s = t1 - t0; printf "  %-16s %6.3f %% %7.2f/s\n", $2, 100 * ($3 - c[$1]) / hz / s, ($4 - w[$1]) / s }' \
  "$pasta/fios0" "$pasta/fios1"
