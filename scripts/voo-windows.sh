#!/usr/bin/env bash
# A pilot's whole flight with the Windows program, as a pilot would do it, under
# wine on a virtual X display: a fresh wine prefix; an older version installed
# silently (the same installer script, its version 1.0, with files the new
# version no longer ships), then the new one over it, which must leave exactly
# its own files; the installed darevuze.exe started in test mode (windows
# platform) against the local airline site on 127.0.0.1; its frame checked
# against the screen's work area; a silent install and uninstall while it runs,
# both refused with nothing changed; code and password typed; the first
# reservation started; the test flight flown to the gate; the report sent and
# graded; the program closed; the uninstaller run silently; the pilot's data
# folder checked. Screenshots go to build-win/pacote/capturas/.
#   bash scripts/voo-windows.sh
# The window runs at 150 % (wine's LogPixels 144) on a 1920x1080 screen, the
# usual laptop at that scaling; ESCALA=100 (or 125, 200) changes it. Uses the
# native build (BUILD_DIR, build/) for the local site and the screen tool.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"
. scripts/comum-windows.sh

bash scripts/deps.sh wine64 xvfb xauth xdotool fonts-wine
nativo="${BUILD_DIR:-build}"
# The test command has configured it already; alone, configure it as it does.
[ -f "$nativo/CMakeCache.txt" ] ||
  cmake -S . -B "$nativo" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAREVUZE_BENCH=OFF >/dev/null
cmake --build "$nativo" --target darevuze-site-local darevuze-tela >/dev/null
bash scripts/pacote-windows.sh >/dev/null
# The frame tool, built as the package was (the same version: nothing relinks).
cache="$CACHE_WINDOWS"
export DAREVUZE_CACHE_WINDOWS="$cache" DAREVUZE_VERSAO_WINDOWS="$(versao_windows)"
compilar_windows --target darevuze-moldura >/dev/null

build="$(pasta_build_windows)"
versao="$(versao_programa)"
instalador="$build/pacote/Darevuze-$versao-instalar.exe"
capturas="$build/pacote/capturas"
trabalho="$build/voo-windows"
escala="${ESCALA:-150}"
rm -rf "$trabalho" "$capturas"
mkdir -p "$trabalho" "$capturas"
t0=$(date +%s)
etapa() { echo "== [$(($(date +%s) - t0)) s] $*" >&2; }

# Whatever way the run ends, the program, the wine server, the local site and
# the virtual screen end with it; a failure shows the end of their logs.
tela_pid=""
site_pid=""
programa_pid=""
# The command that ended the run, with its exit code: many of them (wine's
# programs above all) fail without a word.
falha=""
set -E
trap 'rc_falha=$?; [ -n "$falha" ] || falha="linha $LINENO, código $rc_falha: $BASH_COMMAND"' ERR
fim() {
  local rc=$?
  trap - EXIT INT TERM HUP
  [ -z "$programa_pid" ] || kill "$programa_pid" 2>/dev/null || true
  [ -z "${wineserver:-}" ] || "$wineserver" -k 2>/dev/null || true
  [ -z "$site_pid" ] || kill "$site_pid" 2>/dev/null || true
  [ -z "$tela_pid" ] || kill "$tela_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if [ "$rc" -ne 0 ]; then
    [ -z "$falha" ] || echo "falhou na $falha" >&2
    echo "espaço livre em $trabalho: $(df -h --output=avail "$trabalho" 2>/dev/null | tail -n 1)" >&2
    for log in nsis site programa xvfb; do
      [ -s "$trabalho/$log.log" ] || continue
      echo "--- fim de $trabalho/$log.log" >&2
      tail -n 20 "$trabalho/$log.log" >&2
    done
    echo "o voo sob o wine falhou (capturas em $capturas)" >&2
  fi
  exit "$rc"
}
trap fim EXIT
trap 'exit 130' INT TERM HUP

etapa "tela virtual"
# Xvfb takes the first free display itself and says which.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$trabalho/tela" 2>"$trabalho/xvfb.log" &
tela_pid=$!
for _ in $(seq 1 100); do [ -s "$trabalho/tela" ] && break; sleep 0.1; done
[ -s "$trabalho/tela" ] || { echo "o Xvfb não abriu uma tela" >&2; exit 1; }
DISPLAY=":$(cat "$trabalho/tela")"
export DISPLAY
# The screen tool (native Qt) and wine get folders of their own for what they
# would otherwise leave in the Linux user's home (menus, file types).
export XDG_RUNTIME_DIR="$trabalho/xdg/run" XDG_DATA_HOME="$trabalho/xdg/dados" \
  XDG_CONFIG_HOME="$trabalho/xdg/config"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
tela() { "$raiz/$nativo/tools/tela/darevuze-tela" "$@"; }

etapa "prefixo novo do wine"
export WINEPREFIX="$trabalho/wine"
preparar_wine
# preparar_wine's own EXIT trap only ends the wine server; fim does that too.
trap fim EXIT
# Tahoma and the other fonts wine's own dialogs expect (Debian's fonts-wine):
# without them in the prefix, "MS Shell Dlg" (the message boxes) is a serif.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
if [ "$escala" != 100 ]; then
  dpi=$((96 * escala / 100))
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  "$wine" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
fi
usuario="$("$wine" cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')"
perfil="$WINEPREFIX/drive_c/users/$usuario"
pasta_programa="$perfil/AppData/Local/Programs/Darevuze"
dados="$perfil/AppData/Roaming/Darevuze"
atalho="$perfil/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Darevuze.lnk"
chave_apps='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Darevuze'

etapa "versão antiga instalada (o mesmo roteiro do instalador, versão 1.0)"
# The new package's files, and some the new version no longer ships.
antiga="$trabalho/antiga/Darevuze"
mkdir -p "$(dirname "$antiga")"
cp -a "$build/pacote/Darevuze" "$antiga"
printf 'de uma versão antiga\r\n' >"$antiga/obsoleto.txt"
mkdir -p "$antiga/plugins-velhos"
printf 'x' >"$antiga/plugins-velhos/velho.dll"
printf 'x' >"$antiga/imageformats/qjpeg.dll"
montar_instalador "$antiga" 1.0 1.0.0.0 "$trabalho/antiga/Darevuze-1.0-instalar.exe" >"$trabalho/nsis.log"
# Through ctest's wine wrapper: nothing can refuse this first install in a fresh
# prefix, so a run wine ended without a word is repeated once, and said.
bash "$raiz/cmake/wine-teste.sh" "$wine" "$(caminho_wine "$trabalho/antiga/Darevuze-1.0-instalar.exe")" /S
[ -f "$pasta_programa/plugins-velhos/velho.dll" ] || { echo "a versão antiga não se instalou" >&2; exit 1; }

etapa "instalador silencioso (atualiza a versão antiga)"
"$wine" "$(caminho_wine "$instalador")" /S
[ -f "$pasta_programa/darevuze.exe" ] || { echo "o instalador não pôs darevuze.exe em $pasta_programa" >&2; exit 1; }
# Exactly the new files, its list and its uninstaller: nothing of the old version stays.
esperados="$( { (cd "$build/pacote/Darevuze" && find . -mindepth 1 | sed 's|^\./||')
  echo arquivos-instalados.txt
  echo desinstalar.exe; } | LC_ALL=C sort)"
achados="$(cd "$pasta_programa" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$esperados" != "$achados" ]; then
  diff <(echo "$esperados") <(echo "$achados") >&2 || true
  echo "a atualização não deixou exatamente os arquivos da versão nova" >&2
  exit 1
fi
[ -f "$atalho" ] || { echo "o instalador não criou o atalho do menu Iniciar" >&2; exit 1; }
"$wine" reg query "$chave_apps" /v DisplayName >/dev/null 2>&1 ||
  { echo "o Darevuze não aparece em Aplicativos" >&2; exit 1; }

etapa "site local da companhia"
senha="voar-$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
"$raiz/$nativo/tools/site-local/darevuze-site-local" --porta 0 --arquivo-porta "$trabalho/porta" \
  --banco "$trabalho/site.db" --piloto "ZIV001:$senha" 2>"$trabalho/site.log" >/dev/null &
site_pid=$!
for _ in $(seq 1 100); do [ -s "$trabalho/porta" ] && break; sleep 0.1; done
[ -s "$trabalho/porta" ] || { cat "$trabalho/site.log" >&2; echo "o site local não respondeu" >&2; exit 1; }
url="http://127.0.0.1:$(cat "$trabalho/porta")"
mkdir -p "$dados"
printf '{\n "url": "%s"\n}\n' "$url" >"$dados/config.json"

# Waits up to $1 seconds for the command after it to succeed.
esperar() {
  local limite=$(($(date +%s) + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    if [ "$(date +%s)" -ge "$limite" ]; then
      echo "esperei demais por: $*" >&2
      tela captura "$capturas/falha.png" || true
      return 1
    fi
    sleep 1
  done
}
no_site() { grep -qF "$1" "$trabalho/site.log"; }
no_site_re() { grep -qE "$1" "$trabalho/site.log"; }
clicar_botao() {
  local xy
  xy="$(tela botao)" || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $xy click 1
}

etapa "o programa instalado, em modo de teste"
# The start is timed twice: until the window is on the screen, and until the
# login is usable (its red "Entrar" drawn).
segundos_desde() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
inicio=$(date +%s.%N)
(cd "$pasta_programa" && DAREVUZE_SITE_PADRAO="$url" DAREVUZE_METAR_URL="$url" \
  exec "$wine" "$(caminho_wine "$pasta_programa/darevuze.exe")" --teste) >"$trabalho/programa.log" 2>&1 &
programa_pid=$!
janela=""
limite=$(($(date +%s) + 120))
until janela="$(xdotool search --onlyvisible --name 'Darevuze — Razurad Virtual' 2>/dev/null | head -n1)" &&
  [ -n "$janela" ]; do
  [ "$(date +%s)" -lt "$limite" ] || { echo "a janela do Darevuze não apareceu" >&2; exit 1; }
  sleep 0.1
done
t_janela="$(segundos_desde "$inicio")"
until tela botao >/dev/null; do
  [ "$(date +%s)" -lt "$limite" ] || { echo "a tela de login não ficou pronta" >&2; exit 1; }
  sleep 0.1
done
t_login="$(segundos_desde "$inicio")"
{
  echo "janela em $t_janela s; tela de login pronta em $t_login s (escala $escala %)"
  xdotool getwindowgeometry "$janela" | sed 1d
} | tee "$capturas/partida.txt"
tela captura "$capturas/login.png"
# What the program costs under wine, for the record (wine's process, as Linux
# counts it: not what Windows would show).
memoria() {
  awk '/^VmRSS|^VmHWM/ { printf "%s %.1f MB; ", $1, $2 / 1024 }' "/proc/$programa_pid/status" 2>/dev/null || true
}
cpu_s() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / hz }' \
    "/proc/$programa_pid/stat" 2>/dev/null || echo 0
}
echo "memória sob o wine na tela de entrada: $(memoria)" | tee -a "$capturas/partida.txt"

etapa "a janela, moldura incluída, dentro da área de trabalho"
# As Windows places it (GetWindowRect) against the work area of its monitor,
# in the screen's pixels.
"$wine" "$(caminho_wine "$build/tools/moldura/darevuze-moldura.exe")" "Darevuze — Razurad Virtual" \
  2>&1 | tr -d '\r' | tee -a "$capturas/partida.txt" || true
grep -qx 'dentro sim' "$capturas/partida.txt" ||
  { echo "a janela passa da área de trabalho da tela (escala $escala %)" >&2; exit 1; }

etapa "instalar e desinstalar com o programa aberto: recusados, nada muda"
arquivos_instalados() { (cd "$pasta_programa" && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
antes="$(arquivos_instalados)"
recusou=0
"$wine" "$(caminho_wine "$instalador")" /S || recusou=$?
[ "$recusou" -ne 0 ] || { echo "o instalador silencioso instalou com o programa aberto" >&2; exit 1; }
# _?= runs the uninstaller in place, so its exit code is its own.
recusou=0
"$wine" "$(caminho_wine "$pasta_programa/desinstalar.exe")" /S \
  "_?=C:\\users\\$usuario\\AppData\\Local\\Programs\\Darevuze" || recusou=$?
[ "$recusou" -ne 0 ] || { echo "o desinstalador silencioso desinstalou com o programa aberto" >&2; exit 1; }
[ "$(arquivos_instalados)" = "$antes" ] ||
  { echo "um instalador recusado mudou os arquivos instalados" >&2; exit 1; }
"$wine" reg query "$chave_apps" /v DisplayName >/dev/null 2>&1 ||
  { echo "o Darevuze sumiu de Aplicativos" >&2; exit 1; }
kill -0 "$programa_pid" 2>/dev/null && xdotool search --onlyvisible --name 'Darevuze — Razurad Virtual' >/dev/null ||
  { echo "o programa não continuou aberto" >&2; exit 1; }
echo "instalador e desinstalador recusados com o programa aberto (código $recusou)"

etapa "entrar com código e senha"
xdotool windowactivate --sync "$janela" 2>/dev/null || xdotool windowfocus --sync "$janela"
xdotool type --delay 40 "ZIV001"
xdotool key Return
xdotool type --delay 40 "$senha"
xdotool key Return
esperar 60 no_site "GET /api/acars/eu 200"
esperar 60 tela botao
sleep 2
tela captura "$capturas/inicio.png"

etapa "iniciar a primeira reserva"
clicar_botao
esperar 60 no_site "POST /api/acars/iniciar 200"
cpu_ini="$(cpu_s)" t_ini="$(date +%s.%N)"

etapa "o voo de teste até o portão"
# The resume file says the phase the flight is in.
na_fase() { grep -qF "\"fase\":\"$1\"" "$dados/voo_em_andamento.json"; }
esperar 300 na_fase Cruzeiro
sleep 1
tela captura "$capturas/voo.png"
esperar 600 na_fase Chegada
awk -v c0="$cpu_ini" -v c1="$(cpu_s)" -v t0="$t_ini" -v t1="$(date +%s.%N)" -v m="$(memoria)" \
  'BEGIN { printf "sob o wine, do início à chegada: CPU %.2f s em %.0f s (%.2f %% de um núcleo); %s\n",
    c1 - c0, t1 - t0, 100 * (c1 - c0) / (t1 - t0), m }' | tee -a "$capturas/partida.txt"
tela captura "$capturas/voo_chegada.png"
esperar 30 clicar_botao
esperar 90 no_site_re "POST /api/acars/[0-9]+/finalizar 200"
sleep 3
tela captura "$capturas/nota.png"
# The grade's box: Enter closes it.
xdotool key Return
esperar 30 test ! -e "$dados/voo_em_andamento.json"

etapa "fechar o programa"
xdotool windowactivate --sync "$janela" 2>/dev/null || true
xdotool key --window "$janela" alt+F4
esperar 60 bash -c "! kill -0 $programa_pid"
# wine hands back the program's own exit code: a crash on the way out shows.
saida=0
wait "$programa_pid" || saida=$?
programa_pid=""
[ "$saida" -eq 0 ] || { echo "o Darevuze fechou com o código $saida" >&2; exit 1; }

etapa "desinstalador silencioso"
# The uninstaller runs from a copy of itself in the temporary folder and
# returns at once: the folder's going is the sign it is done.
"$wine" "$(caminho_wine "$pasta_programa/desinstalar.exe")" /S
esperar 60 test ! -e "$pasta_programa"
[ ! -e "$atalho" ] || { echo "o atalho do menu Iniciar ficou" >&2; exit 1; }
if "$wine" reg query "$chave_apps" >/dev/null 2>&1; then
  echo "o Darevuze continua em Aplicativos" >&2
  exit 1
fi
[ -f "$dados/config.json" ] || { echo "a pasta de dados do piloto sumiu com a desinstalação" >&2; exit 1; }
echo "dados do piloto mantidos: $(cd "$dados" && ls | tr '\n' ' ')"
echo "voo sob o wine: $(($(date +%s) - t0)) s; capturas em $capturas"
# The prefix is some hundreds of MB; a failed run keeps it to look into.
"$wineserver" -k 2>/dev/null || true
wineserver=""
rm -rf "$WINEPREFIX"
