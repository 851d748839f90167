#!/usr/bin/env bash
# What the window costs beside the least a Qt window costs: the floor
# (bench/piso, a bare window with a 20x6 table, same Qt, same screen) and then
# the pilot's program at its sign-in screen, five starts each, fresh folders;
# then the CPU and memory of a real-time test flight (bench/medir_voo.sh, about
# four and a half minutes). Linux: reads /proc.
#
#   bash bench/medir_custo.sh               # under Xvfb when installed, else offscreen
#   bash bench/medir_custo.sh --sem-voo     # the starts only
#   VEZES=9 BUILD_DIR=build-rel bash bench/medir_custo.sh
#
# Start: ms from the launch to the first paint ("medir: visivel" on the standard
# output). Memory: peak resident (VmHWM) and the private dirty pages (smaps)
# after ESPERA seconds (3) at the screen, when the credential store has answered.
# Then the wake-ups per second over OCIO more seconds (5) at the idle screen.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

voo=1
[ "${1:-}" = "--sem-voo" ] && voo=0
build="${BUILD_DIR:-build-rel}"
vezes="${VEZES:-5}"
espera="${ESPERA:-3}"
ocio="${OCIO:-5}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target darevuze-medir darevuze-piso >/dev/null
# A program just linked has its pages dirty in the page cache, which smaps
# counts as its private dirty memory until they reach the disk.
sync

pasta="$(mktemp -d "${TMPDIR:-/tmp}/darevuze-custo.XXXXXX")"
chmod 700 "$pasta"
xvfb_pid=""
prog_pid=""
encerrar() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$pasta"
}
trap encerrar EXIT INT TERM

# One X server for every start, so that its own start is nobody's.
if [ -z "${PLATAFORMA:-}" ] && command -v Xvfb >/dev/null; then
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$pasta/xvfb.num" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$pasta/xvfb.num" ] && break
    sleep 0.1
  done
  [ -s "$pasta/xvfb.num" ] || { echo "O Xvfb não subiu." >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$pasta/xvfb.num")"
  plataforma=xvfb
else
  export QT_QPA_PLATFORM=offscreen
  plataforma=offscreen
fi
# No session bus: the user's own credential store is never touched.
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/darevuze-custo"

agora_ms() { date +%s%3N; }
despertares() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }

# One start of "$@" with a fresh APPDATA: "ms pico_kB particular_kB".
uma_partida() {
  local dados="$pasta/appdata" fifo="$pasta/saida" t0 t1 linha pid
  rm -rf "$dados" "$fifo"
  mkdir -p "$dados"
  mkfifo "$fifo"
  t0=$(agora_ms)
  APPDATA="$dados" "$@" >"$fifo" 2>>"$pasta/erros.txt" &
  prog_pid=$!
  exec 8<"$fifo"
  while IFS= read -r -t 60 linha <&8; do
    [ "$linha" = "medir: visivel" ] && break
  done
  t1=$(agora_ms)
  [ "$linha" = "medir: visivel" ] || { cat "$pasta/erros.txt" >&2; exit 1; }
  # The rest of the output is not read: it goes nowhere.
  cat <&8 >/dev/null &
  sleep "$espera"
  pid=$prog_pid
  # Idle wake-ups: voluntary context switches of all threads over OCIO seconds.
  local w0 w1
  w0=$(despertares "$pid")
  sleep "$ocio"
  w1=$(despertares "$pid")
  echo "$((t1 - t0)) $(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")" \
    "$(awk '/^Private_Dirty/ { s += $2 } END { print s }' "/proc/$pid/smaps")" \
    "$(awk -v a="$w0" -v b="$w1" -v s="$ocio" 'BEGIN { print (b - a) / s }')"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  prog_pid=""
  exec 8<&-
}

mediana() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

medir() {  # name, command...
  local nome="$1" r
  shift
  : >"$pasta/$nome.txt"
  for _ in $(seq 1 "$vezes"); do
    r=$(uma_partida "$@")
    echo "$r" >>"$pasta/$nome.txt"
  done
}

medir piso "$build/bench/piso/darevuze-piso"
medir darevuze "$build/tools/medir/darevuze-medir" --entrada

echo "plataforma: $plataforma; $vezes partidas de cada, medianas"
printf '%-10s %14s %18s %22s %16s\n' "" "partida (ms)" "pico residente (MB)" "particular sujo (MB)" \
  "despertares/s"
for nome in piso darevuze; do
  ms=$(awk '{ print $1 }' "$pasta/$nome.txt" | mediana)
  pico=$(awk '{ print $2 }' "$pasta/$nome.txt" | mediana)
  suja=$(awk '{ print $3 }' "$pasta/$nome.txt" | mediana)
  desp=$(awk '{ print $4 }' "$pasta/$nome.txt" | mediana)
  awk -v n="$nome" -v ms="$ms" -v p="$pico" -v s="$suja" -v d="$desp" \
    'BEGIN { printf "%-10s %14.0f %18.1f %22.1f %16.1f\n", n, ms, p / 1024, s / 1024, d }'
done

if [ "$voo" = 1 ]; then
  echo "voo de teste em tempo real (bench/medir_voo.sh):"
  BUILD_DIR="$build" bash bench/medir_voo.sh
fi
