#!/usr/bin/env bash
# What the Windows program costs beside the floor, under wine, in one fresh
# prefix on a virtual screen: the floor (bench/piso, cross-built with the same
# Qt) and the program run from one copy of the package's folder, so both load
# the same DLLs, plugins and assets. At each scale (ESCALAS, "100 150"): the
# sign-in screen of darevuze.exe and the floor's window, VEZES (3) starts each,
# alternated; then a whole test flight (darevuze-medir.exe --voo: the flight page
# and the mini panel shown, against the local site on 127.0.0.1) beside the
# floor redrawing one table cell a second (darevuze-piso.exe --celula), both
# over the same span. Prints the side-by-side table, and the modules and files
# the program has mapped at its sign-in screen that the floor has not.
#
#   bash bench/medir_windows.sh
#   ESCALAS=150 VEZES=5 bash bench/medir_windows.sh
#   VOO=0 bash bench/medir_windows.sh        # the sign-in screens only
#
# Memory is wine's process as Linux counts it (VmHWM, the peak resident; VmRSS
# after ESPERA seconds): not what Windows would show, but the difference
# between two programs in one prefix is a fair measure. CPU is the process's
# own (user + system), without the wine server's. Uses DAREVUZE_CACHE_WINDOWS,
# BUILD_DIR_WIN and DAREVUZE_JOBS as the other Windows scripts do, and the
# native build (BUILD_DIR, build/) for the local site.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"
. scripts/comum-windows.sh

escalas="${ESCALAS:-100 150}"
vezes="${VEZES:-3}"
espera="${ESPERA:-3}"
voo="${VOO:-1}"

bash scripts/deps.sh wine64 xvfb xauth xdotool fonts-wine
nativo="${BUILD_DIR:-build}"
[ -f "$nativo/CMakeCache.txt" ] ||
  cmake -S . -B "$nativo" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAREVUZE_BENCH=OFF >/dev/null
cmake --build "$nativo" --target darevuze-site-local >/dev/null
bash scripts/pacote-windows.sh >/dev/null
cache="$CACHE_WINDOWS"
DAREVUZE_VERSAO_WINDOWS="$(versao_windows)"
export DAREVUZE_CACHE_WINDOWS="$cache" DAREVUZE_VERSAO_WINDOWS
compilar_windows --target darevuze-piso darevuze-medir >/dev/null

build="$(pasta_build_windows)"
trabalho="$build/medir-windows"
rm -rf "$trabalho"
mkdir -p "$trabalho"
# The pilot's folder as installed, with the floor and the measuring window
# beside darevuze.exe, stripped as it is.
pasta="$trabalho/Darevuze"
cp -a "$build/pacote/Darevuze" "$pasta"
x86_64-w64-mingw32-strip --strip-unneeded -o "$pasta/darevuze-piso.exe" "$build/bench/piso/darevuze-piso.exe"
x86_64-w64-mingw32-strip --strip-unneeded -o "$pasta/darevuze-medir.exe" "$build/tools/medir/darevuze-medir.exe"

tela_pid=""
site_pid=""
pids=()
fim() {
  local rc=$?
  trap - EXIT INT TERM HUP
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -z "${wineserver:-}" ] || "$wineserver" -k 2>/dev/null || true
  [ -z "$site_pid" ] || kill "$site_pid" 2>/dev/null || true
  [ -z "$tela_pid" ] || kill "$tela_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ "$rc" -eq 0 ] || echo "a medição sob o wine falhou (registros em $trabalho)" >&2
  exit "$rc"
}
trap fim EXIT
trap 'exit 130' INT TERM HUP

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$trabalho/tela" 2>"$trabalho/xvfb.log" &
tela_pid=$!
for _ in $(seq 1 100); do [ -s "$trabalho/tela" ] && break; sleep 0.1; done
[ -s "$trabalho/tela" ] || { echo "o Xvfb não abriu uma tela" >&2; exit 1; }
DISPLAY=":$(cat "$trabalho/tela")"
export DISPLAY
export XDG_RUNTIME_DIR="$trabalho/xdg/run" XDG_DATA_HOME="$trabalho/xdg/dados" \
  XDG_CONFIG_HOME="$trabalho/xdg/config"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

export WINEPREFIX="$trabalho/wine"
preparar_wine
trap fim EXIT
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
usuario="$("$wine" cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')"
dados="$WINEPREFIX/drive_c/users/$usuario/AppData/Roaming/Darevuze"

escala() {
  local dpi=$((96 * $1 / 100))
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  "$wine" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
}

# Starts a program of the folder in the background; its pid in $ultimo.
iniciar() {  # log, exe, args...
  local log="$1"
  shift
  (cd "$pasta" && exec "$wine" "$@") >"$log" 2>"$log.erros" &
  ultimo=$!
  pids+=("$ultimo")
}
memoria() {  # pid: "pico_kB residente_kB"
  awk '/^VmHWM/ { h = $2 } /^VmRSS/ { r = $2 } END { print h, r }' "/proc/$1/status"
}
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
parar() {  # pid
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
esperar_janela() {  # title, seconds
  local limite=$(($(date +%s) + $2))
  until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$limite" ] || { echo "a janela \"$1\" não apareceu" >&2; return 1; }
    sleep 0.1
  done
}
esperar_marca() {  # file, marker, seconds
  local limite=$(($(date +%s) + $3))
  until grep -q "^medir: $2" "$1" 2>/dev/null; do
    [ "$(date +%s)" -lt "$limite" ] || { echo "não chegou a \"$2\"" >&2; cat "$1" "$1.erros" >&2; return 1; }
    sleep 0.2
  done
}
# What a process has mapped from files: DLLs, fonts, plugins, assets.
mapeados() { awk '$6 ~ /\// { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' "/proc/$1/maps" | sort -u; }
mediana() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One sign-in screen: the window up, ESPERA seconds, then its memory.
entrada() {  # name, title, exe, args...
  local nome="$1" titulo="$2"
  shift 2
  iniciar "$trabalho/$nome.log" "$@"
  local pid=$ultimo
  esperar_janela "$titulo" 120
  sleep "$espera"
  memoria "$pid" >>"$trabalho/$nome.txt"
  mapeados "$pid" >"$trabalho/$nome.mapas"
  parar "$pid"
}

if [ "$voo" = 1 ]; then
  senha="medir-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
  "$raiz/$nativo/tools/site-local/darevuze-site-local" --porta 0 --arquivo-porta "$trabalho/porta" \
    --banco "$trabalho/site.db" --piloto "ZIV001:$senha" 2>"$trabalho/site.log" >/dev/null &
  site_pid=$!
  for _ in $(seq 1 100); do [ -s "$trabalho/porta" ] && break; sleep 0.1; done
  [ -s "$trabalho/porta" ] || { cat "$trabalho/site.log" >&2; exit 1; }
  url="http://127.0.0.1:$(cat "$trabalho/porta")"
fi

tabela="$trabalho/tabela.txt"
: >"$tabela"
hz=$(getconf CLK_TCK)
for e in $escalas; do
  escala "$e"
  rm -f "$trabalho"/piso-"$e".txt "$trabalho"/darevuze-"$e".txt
  # Alternated, so that a change of the machine's load falls on both.
  for _ in $(seq 1 "$vezes"); do
    entrada "piso-$e" piso darevuze-piso.exe
    entrada "darevuze-$e" 'Darevuze — Razurad Virtual' darevuze.exe
  done
  for n in piso darevuze; do
    pico=$(awk '{ print $1 }' "$trabalho/$n-$e.txt" | mediana)
    rss=$(awk '{ print $2 }' "$trabalho/$n-$e.txt" | mediana)
    faixa=$(awk '{ print $1 }' "$trabalho/$n-$e.txt" | sort -n | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.1f–%.1f", a / 1024, b / 1024 }')
    echo "entrada $e $n $pico $rss $faixa" >>"$tabela"
  done
  # Only the program has these mapped at its sign-in screen.
  comm -13 "$trabalho/piso-$e.mapas" "$trabalho/darevuze-$e.mapas" >"$trabalho/so-darevuze-$e.txt" || true

  [ "$voo" = 1 ] || continue
  # The flight signed in beforehand: the key in the configuration.
  chave="$(curl -fsS -H 'Content-Type: application/json' \
    -d "{\"login\": \"ZIV001\", \"senha\": \"$senha\"}" "$url/api/acars-entrar" |
    sed -n 's/.*"chave" *: *"\([^"]*\)".*/\1/p')"
  [ -n "$chave" ] || { echo "O site local não deu a chave." >&2; exit 1; }
  rm -rf "$dados"
  mkdir -p "$dados"
  printf '{\n "url": "%s",\n "chave": "%s"\n}\n' "$url" "$chave" >"$dados/config.json"
  iniciar "$trabalho/piso-celula-$e.log" darevuze-piso.exe --celula
  piso_pid=$ultimo
  esperar_janela piso 120
  (cd "$pasta" && DAREVUZE_SITE_PADRAO="$url" DAREVUZE_METAR_URL="$url" exec "$wine" darevuze-medir.exe --voo) \
    >"$trabalho/voo-$e.log" 2>"$trabalho/voo-$e.log.erros" &
  voo_pid=$!
  pids+=("$voo_pid")
  esperar_marca "$trabalho/voo-$e.log" "voo iniciado" 300
  t0=$(date +%s.%N) c0=$(cpu_ticks "$voo_pid") p0=$(cpu_ticks "$piso_pid")
  esperar_marca "$trabalho/voo-$e.log" "chegada" 900
  t1=$(date +%s.%N) c1=$(cpu_ticks "$voo_pid") p1=$(cpu_ticks "$piso_pid")
  # The program quits right after the report: its peak is read while it lasts.
  pico_voo=0
  limite=$(($(date +%s) + 120))
  while [ -r "/proc/$voo_pid/status" ] && [ "$(date +%s)" -lt "$limite" ]; do
    p=$(awk '/^VmHWM/ { print $2 }' "/proc/$voo_pid/status" 2>/dev/null || true)
    [ -z "$p" ] || pico_voo=$p
    grep -q "^medir: enviado" "$trabalho/voo-$e.log" && break
    sleep 0.2
  done
  esperar_marca "$trabalho/voo-$e.log" "enviado" 5
  read -r pico_piso _ <<<"$(memoria "$piso_pid")"
  wait "$voo_pid" || true
  parar "$piso_pid"
  echo "voo $e $t0 $t1 $c0 $c1 $p0 $p1 $pico_voo $pico_piso" >>"$tabela"
done

echo "sob o wine ($("$wine" --version 2>/dev/null || echo wine)), um prefixo novo, tela 1920x1080; $vezes partidas de cada, alternadas, medianas"
printf '%-8s %-12s %16s %16s %14s\n' "escala" "" "pico (MB)" "residente (MB)" "picos (MB)"
awk '$1 == "entrada" { printf "%-8s %-12s %16.1f %16.1f %14s\n", $2 " %", ($3 == "piso" ? "piso" : "darevuze.exe"), $4 / 1024, $5 / 1024, $6 }' "$tabela"
awk '$1 == "entrada" { p[$2 " " $3] = $4 } END {
  for (k in p) { split(k, a, " "); if (a[2] == "piso") printf "  tela de entrada a %s %%: darevuze.exe − piso = %+.1f MB (meta: ≤ +5 MB)\n", a[1], (p[a[1] " darevuze"] - p[k]) / 1024 } }' "$tabela" | sort
if [ "$voo" = 1 ]; then
  echo "voo de teste inteiro (página Voo e mini painel) ao lado do piso que redesenha uma célula por segundo:"
  awk -v hz="$hz" '$1 == "voo" { s = $4 - $3; cv = ($6 - $5) / hz; cp = ($8 - $7) / hz
    printf "  %s %%: darevuze-medir.exe pico %.1f MB, CPU %.2f s em %.0f s = %.3f %%; piso 1 Hz pico %.1f MB, CPU %.2f s = %.3f %%; pico − piso = %+.1f MB (meta: ≤ +15 MB); CPU %.2f × a do piso (meta: ≤ 1,5 ×)\n",
      $2, $9 / 1024, cv, s, 100 * cv / s, $10 / 1024, cp, 100 * cp / s, ($9 - $10) / 1024, (cp > 0 ? cv / cp : 0) }' "$tabela"
fi
for e in $escalas; do
  echo "arquivos que só o darevuze.exe tem mapeados na tela de entrada a $e %:"
  sed "s|^$pasta/||; s|^$WINEPREFIX/||; s/^/  /" "$trabalho/so-darevuze-$e.txt"
done
