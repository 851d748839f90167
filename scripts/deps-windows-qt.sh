#!/usr/bin/env bash
# Cross-builds Qt for Windows from Debian's own source package of qtbase (the
# same version as the host's Qt, whose moc, rcc and uic the build uses), with
# the posix MinGW-w64 g++, as shared DLLs, release, and only what the window
# needs: Core, Gui, Widgets, Test, the windows and offscreen platforms, the
# Windows styles, PNG and ICO images, FreeType/HarfBuzz and DirectWrite.
# The C++ runtime is linked into each DLL, as into every program of ours, so
# no MinGW DLL has to travel with them. The prefix (printed on the last line)
# is cached and named after what goes into it; a second run returns at once.
#   bash scripts/deps-windows-qt.sh [cache folder]
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$raiz/scripts/comum-windows.sh"

cache="${1:-$CACHE_WINDOWS}"
jobs="${DAREVUZE_JOBS:-$(nproc)}"

# Everything the configure is told but the paths below; part of the cache's key.
opcoes=(
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  # Modules the window does not use.
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF
  # Without OpenGL, the dynamic one included (FEATURE_opengl alone leaves it on
  # and the windows platform then fails to build).
  -DINPUT_opengl=no
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
  -DFEATURE_testlib=ON
  # -Os instead of -O3/-O2: a quicker build and smaller DLLs; the window does
  # little work per frame.
  -DFEATURE_optimize_size=ON
  # Widgets, dialogs and Gui parts that neither the window nor the dialogs it
  # opens (message boxes, Qt's own file dialog) use. The main window and tool
  # bar stay (6.4's widgets/compat/removed_api.cpp needs them), and so does the
  # input dialog (the windowsvista style includes it).
  -DFEATURE_graphicsview=OFF -DFEATURE_graphicseffect=OFF
  -DFEATURE_mdiarea=OFF -DFEATURE_toolbox=OFF
  -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF -DFEATURE_dial=OFF
  -DFEATURE_lcdnumber=OFF -DFEATURE_splashscreen=OFF -DFEATURE_commandlinkbutton=OFF
  -DFEATURE_fontcombobox=OFF -DFEATURE_keysequenceedit=OFF -DFEATURE_textbrowser=OFF
  -DFEATURE_syntaxhighlighter=OFF -DFEATURE_scroller=OFF -DFEATURE_columnview=OFF
  -DFEATURE_datawidgetmapper=OFF -DFEATURE_undoview=OFF -DFEATURE_tablewidget=OFF
  -DFEATURE_listwidget=OFF -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF
  -DFEATURE_wizard=OFF -DFEATURE_errormessage=OFF
  -DFEATURE_progressdialog=OFF
  -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_textodfwriter=OFF
  -DFEATURE_pdf=OFF -DFEATURE_movie=OFF -DFEATURE_systemtrayicon=OFF -DFEATURE_whatsthis=OFF
  -DFEATURE_undocommand=OFF -DFEATURE_undostack=OFF -DFEATURE_undogroup=OFF
  -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
  # The bundled copies of zlib, libpng, pcre2, FreeType, HarfBuzz and
  # double-conversion: nothing of the host may reach a Windows build.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF -DFEATURE_system_libb2=OFF
  -DFEATURE_png=ON -DFEATURE_ico=ON -DFEATURE_freetype=ON -DFEATURE_harfbuzz=ON
  -DFEATURE_style_windows=ON -DFEATURE_style_windowsvista=ON -DFEATURE_style_fusion=ON
  # The windows platform includes wintab.h, which MinGW-w64 lacks.
  -DFEATURE_tabletevent=OFF
  # Without Direct2D, 6.4 leaves out the DirectWrite font database that the
  # windows platform still links; Direct2D 1.1 needs headers MinGW-w64 lacks.
  -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF
)

# Raise when a change below changes what goes into the prefix in another way.
RECEITA=2
versao_qt="$(versao qt6-base-dev)"
chave="$( {
  echo "receita $RECEITA"
  printf '%s\n' "${opcoes[@]}"
  versao g++-mingw-w64-x86-64-posix
  echo "qtbase $versao_qt"
  cat "$raiz/cmake/mingw-w64-x86_64.cmake"
} | sha256sum | cut -c1-16)"
prefixo="$cache/qt-$chave"

if [ -f "$prefixo/.completo" ]; then
  echo "$prefixo"
  exit 0
fi
[ "$versao_qt" != ausente ] || { echo "qt6-base-dev não está instalado (o Qt do Linux dá o moc, o rcc e o uic)" >&2; exit 1; }

log="$cache/logs"
obra="$cache/obra-qt"
mkdir -p "$cache" "$log"
rm -rf "$prefixo" "$obra"
mkdir -p "$prefixo" "$obra/fontes"

# Qt's installed qt.toolchain.cmake names the toolchain file by its absolute
# path: a copy inside the prefix keeps the prefix whole wherever the checkout is.
toolchain="$prefixo/mingw-w64-x86_64.cmake"
cp "$raiz/cmake/mingw-w64-x86_64.cmake" "$toolchain"

etapa "fontes do qtbase $versao_qt (apt-get source)"
preparar_apt_particular
(cd "$obra/fontes" && registrar qt-apt-source "${apt_particular[@]}" source "qt6-base=$versao_qt")
fonte="$(find "$obra/fontes" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
[ -n "$fonte" ] || { echo "fonte do qtbase não encontrada" >&2; exit 1; }

etapa "Qt para Windows (configurar)"
registrar qt-configurar cmake -S "$fonte" -B "$obra/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefixo" "${opcoes[@]}"
etapa "Qt para Windows (compilar: uns 15 minutos em 2 núcleos)"
registrar qt-compilar cmake --build "$obra/build" -j "$jobs"
registrar qt-instalar cmake --install "$obra/build" --strip

# The licence texts travel with the program that ships these DLLs: without
# them nothing is cached, and the next run builds again.
mkdir -p "$prefixo/licencas"
licencas=("$fonte/LICENSES/"*.txt)
[ -f "${licencas[0]}" ] || { echo "o qtbase $versao_qt não trouxe LICENSES/*.txt" >&2; exit 1; }
cp "${licencas[@]}" "$prefixo/licencas/"
for l in LGPL-3.0-only.txt GPL-3.0-only.txt GPL-2.0-only.txt; do
  [ -s "$prefixo/licencas/$l" ] || { echo "falta a licença $l do Qt" >&2; exit 1; }
done
# How this Qt was configured, for the package's note on its source.
printf '%s\n' "${opcoes[@]}" >"$prefixo/OPCOES-CONFIGURE.txt"
echo "$versao_qt" >"$prefixo/VERSAO"

rm -rf "$obra"
touch "$prefixo/.completo"
find "$cache" -maxdepth 1 -type d -name 'qt-*' ! -path "$prefixo" -exec rm -rf {} +
echo "$prefixo"
