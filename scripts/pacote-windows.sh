#!/usr/bin/env bash
# The pilot's package for Windows, from this Debian machine: builds darevuze.exe
# through the Windows pass's build and writes into build-win/pacote/:
#   Darevuze-<versão>-instalar.exe   per-user installer (NSIS), /S for silent
#   Darevuze-<versão>-windows-x64.zip the same folder, for pilots without installer
# SIMCONNECT_DLL=/caminho/SimConnect.dll packs the simulator's DLL beside the
# program (it comes with the MSFS SDK and is not ours to download).
# The zip is reproducible: the same sources give the same bytes.
#   bash scripts/pacote-windows.sh
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"
. scripts/comum-windows.sh

bash scripts/deps.sh g++-mingw-w64-x86-64-posix wine64 dpkg-dev tcl nsis qt6-translations-l10n

cache="$CACHE_WINDOWS"
export DAREVUZE_CACHE_WINDOWS="$cache"
compilar_windows --target darevuze

versao="$(versao_programa)"
[ -n "$versao" ] || { echo "versão não encontrada no CMakeLists.txt" >&2; exit 1; }
saida="$raiz/$build/pacote"
pasta="$saida/Darevuze"
# Only what this script makes: the flight's screenshots beside it stay.
rm -rf "$pasta" "$saida"/Darevuze-*-windows-x64.zip "$saida"/Darevuze-*-instalar.exe \
  "$saida/arquivos.txt" "$saida/arquivos.nsh"
mkdir -p "$pasta"

# The time of the last commit (or a fixed one outside git) stands for every
# time written into the package: strip puts it in the PE header (otherwise the
# time of the strip), and every file in the zip and the installer gets it.
epoca="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)}"

# Only what darevuze.exe loads: Qt's three DLLs, the windows platform, the
# Windows 10 style, the ICO reader (PNG is inside Qt6Gui), Qt's Brazilian
# Portuguese texts. The C++ runtime is linked into each file.
strip_win() { SOURCE_DATE_EPOCH="$epoca" x86_64-w64-mingw32-strip --strip-unneeded -o "$2" "$1"; }
strip_win "$build/ui/darevuze.exe" "$pasta/darevuze.exe"
for dll in Qt6Core Qt6Gui Qt6Widgets; do
  cp "$prefixo_qt/bin/$dll.dll" "$pasta/"
done
for plugin in platforms/qwindows styles/qwindowsvistastyle imageformats/qico; do
  mkdir -p "$pasta/$(dirname "$plugin")"
  cp "$prefixo_qt/plugins/$plugin.dll" "$pasta/$plugin.dll"
done
mkdir -p "$pasta/translations"
cp /usr/share/qt6/translations/qtbase_pt_BR.qm "$pasta/translations/"
cp -r "$build/ui/assets" "$pasta/assets"

# Licences of everything shipped, and where Qt's source is.
lic="$pasta/licencas"
mkdir -p "$lic/qt"
cp -r "$prefixo_qt/licencas/." "$lic/qt/"
versao_qt="$(cat "$prefixo_qt/VERSAO")"
cat >"$lic/qt/FONTE.txt" <<EOF
O Darevuze usa o Qt $versao_qt (qtbase) sob a GNU LGPL versão 3 (LGPL-3.0-only.txt).
As DLLs Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll e os plugins podem ser trocados por
outras compilações compatíveis do Qt 6.4.

Código-fonte: o pacote-fonte qt6-base $versao_qt do Debian 12,
  apt-get source qt6-base=$versao_qt
  https://snapshot.debian.org/package/qt6-base/$(printf '%s' "$versao_qt" | sed 's/+/%2B/g')/
compilado com o MinGW-w64 do Debian pelas opções de scripts/deps-windows-qt.sh do Darevuze.
EOF
# Debian's own statement of each source's copyright and licence: Qt with the
# copies it bundles (zlib, libpng, FreeType, HarfBuzz, PCRE2, …), libcurl,
# SQLite, nlohmann::json, and the MinGW-w64 runtime linked into every file.
for par in libqt6core6:qt/copyright-debian libcurl4-openssl-dev:libcurl libsqlite3-dev:sqlite \
  nlohmann-json3-dev:nlohmann-json gcc-mingw-w64-x86-64-posix-runtime:gcc-runtime-mingw-w64 \
  mingw-w64-x86-64-dev:mingw-w64; do
  cp "/usr/share/doc/${par%%:*}/copyright" "$lic/${par#*:}.txt"
done

if [ -n "${SIMCONNECT_DLL:-}" ]; then
  [ -f "$SIMCONNECT_DLL" ] || { echo "SIMCONNECT_DLL não existe: $SIMCONNECT_DLL" >&2; exit 1; }
  cp "$SIMCONNECT_DLL" "$pasta/SimConnect.dll"
else
  echo "Aviso: sem SIMCONNECT_DLL, o pacote vai sem o SimConnect.dll (vem com o SDK do MSFS);" \
    "o programa avisa o piloto de onde ele falta." >&2
fi

sed "s/@VERSAO@/$versao/g" tools/pacote-windows/LEIA-ME.txt | sed 's/$/\r/' >"$pasta/LEIA-ME.txt"

# Every file and folder with that time, in one order, with the same modes.
find "$pasta" -type d -exec chmod 755 {} +
find "$pasta" -type f -exec chmod 644 {} +
find "$pasta" -exec touch -h -d "@$epoca" {} +
lista="$saida/arquivos.txt"
(cd "$saida" && find Darevuze -type f | LC_ALL=C sort) >"$lista"

zip="$saida/Darevuze-$versao-windows-x64.zip"
(cd "$saida" && TZ=UTC cmake -E tar cf "$zip" --format=zip \
  --mtime="$(date -u -d "@$epoca" '+%Y-%m-%d %H:%M:%S UTC')" --files-from="$lista")

# The uninstaller removes only what was installed: the list made here, deepest
# first. The pilot's data folder is elsewhere and stays.
nsh="$saida/arquivos.nsh"
{
  (cd "$pasta" && find . -type f | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|')
  (cd "$pasta" && find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|')
} >"$nsh"
tamanho_kb="$(du -sk "$pasta" | cut -f1)"
instalador="$saida/Darevuze-$versao-instalar.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSAO="$versao" -DORIGEM="$pasta" -DSAIDA="$instalador" \
  -DARQUIVOS_NSH="$nsh" -DTAMANHO_KB="$tamanho_kb" tools/pacote-windows/darevuze.nsi

ls -l "$instalador" "$zip"
echo "$saida"
