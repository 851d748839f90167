#!/usr/bin/env bash
# The pilot's package for Windows, from this Debian machine: builds darevuze.exe
# through the Windows pass's build and writes into build-win/pacote/:
#   Darevuze-<versão>-instalar.exe   per-user installer (NSIS), /S for silent
#   Darevuze-<versão>-windows-x64.zip the same folder, for pilots without installer
# SIMCONNECT_DLL=/caminho/SimConnect.dll packs the simulator's DLL beside the
# program (it comes with the MSFS SDK and is not ours to download).
# Both are reproducible: the same sources give the same bytes.
#   bash scripts/pacote-windows.sh
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"
. scripts/comum-windows.sh

bash scripts/deps.sh g++-mingw-w64-x86-64-posix wine64 dpkg-dev tcl nsis zip qt6-translations-l10n

versao="$(versao_programa)"
[ -n "$versao" ] || { echo "versão não encontrada no CMakeLists.txt" >&2; exit 1; }
# One four-part version, made here once, for the exe's resources and manifest
# and for the installer.
versao4="$(versao_windows)"
export DAREVUZE_VERSAO_WINDOWS="$versao4"

cache="$CACHE_WINDOWS"
export DAREVUZE_CACHE_WINDOWS="$cache"
compilar_windows --target darevuze
saida="$build/pacote"
pasta="$saida/Darevuze"
# Only what this script makes: the flight's screenshots beside it stay.
rm -rf "$pasta" "$pasta.lista" "$saida"/Darevuze-*-windows-x64.zip \
  "$saida"/Darevuze-*-instalar.exe "$saida/arquivos.txt"
mkdir -p "$pasta"

# The time of the last commit (or a fixed one outside git) stands for every
# time written into the package: strip puts it in the PE header (otherwise the
# time of the strip), and every file in the zip and the installer gets it.
epoca="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)}"

# Only what darevuze.exe loads: Qt's three DLLs, the windows platform, the
# Windows 10 style, the ICO reader (PNG is inside Qt6Gui), Qt's Brazilian
# Portuguese texts. The C++ runtime is linked into each file. Every DLL goes
# through the same strip as the exe: no symbols, and that time in the header.
strip_win() { SOURCE_DATE_EPOCH="$epoca" x86_64-w64-mingw32-strip --strip-unneeded -o "$2" "$1"; }
strip_win "$build/ui/darevuze.exe" "$pasta/darevuze.exe"
for dll in Qt6Core Qt6Gui Qt6Widgets; do
  strip_win "$prefixo_qt/bin/$dll.dll" "$pasta/$dll.dll"
done
for plugin in platforms/qwindows styles/qwindowsvistastyle imageformats/qico; do
  mkdir -p "$pasta/$(dirname "$plugin")"
  strip_win "$prefixo_qt/plugins/$plugin.dll" "$pasta/$plugin.dll"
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
# The options themselves, as the Qt build recorded them in its prefix.
if [ -f "$prefixo_qt/OPCOES-CONFIGURE.txt" ]; then
  {
    echo
    echo "Opções do configure do Qt, uma por linha:"
    sed 's/^/  /' "$prefixo_qt/OPCOES-CONFIGURE.txt"
  } >>"$lic/qt/FONTE.txt"
else
  echo "Aviso: o Qt em $prefixo_qt não guardou OPCOES-CONFIGURE.txt; FONTE.txt sai sem as opções." >&2
fi
# Debian's own statement of each source's copyright and licence: Qt with the
# copies it bundles (zlib, libpng, FreeType, HarfBuzz, PCRE2, …), libcurl,
# SQLite, zlib and minizip (the support package's zip), nlohmann::json, and
# the MinGW-w64 runtime linked into every file.
for par in libqt6core6:qt/copyright-debian libcurl4-openssl-dev:libcurl libsqlite3-dev:sqlite \
  zlib1g:zlib libminizip-dev:minizip \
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

# Debian's zip, the files in that order, no extra fields (owners, Unix times),
# the DOS times read in UTC: the same files give the same zip, byte for byte.
zip="$saida/Darevuze-$versao-windows-x64.zip"
(cd "$saida" && TZ=UTC zip -q -X -D "$zip" -@ <"$lista")

# The installer keeps the list of what it installed; an upgrade and the
# uninstaller remove exactly that. The pilot's data folder is elsewhere and stays.
instalador="$saida/Darevuze-$versao-instalar.exe"
montar_instalador "$pasta" "$versao" "$versao4" "$instalador"

ls -l "$instalador" "$zip"
echo "$saida"
