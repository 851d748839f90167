#!/usr/bin/env bash
# Cross-builds what the Windows build needs, from Debian's packages only, into
# a cached prefix (printed on the last line):
#   - GoogleTest from the sources that libgtest-dev ships;
#   - the nlohmann::json headers and CMake files of nlohmann-json3-dev, copied,
#     so that the host's /usr/include never reaches a Windows compile;
#   - libcurl (static, Schannel for TLS), the single-file cpp-httplib header,
#     SQLite (static, for the logbook and the local site) and zlib with its
#     minizip (static, for the support package's zip), from Debian's source
#     packages, fetched with a private apt configuration (deb-src entries for
#     this machine's own release) that leaves the machine's sources untouched.
# A second run finds the prefix complete and returns at once.
#   bash scripts/deps-windows.sh [cache folder]
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
toolchain="$raiz/cmake/mingw-w64-x86_64.cmake"
. "$raiz/scripts/comum-windows.sh"

cache="${1:-$CACHE_WINDOWS}"
jobs="${DAREVUZE_JOBS:-$(nproc)}"

# Raise when a change below changes what goes into the prefix.
RECEITA=3
# The prefix is named after what goes into it: another compiler, another
# GoogleTest or JSON package, or another recipe gives a new prefix.
chave="$( {
  echo "receita $RECEITA"
  versao gcc-mingw-w64-x86-64-posix
  versao g++-mingw-w64-x86-64-posix
  versao libgtest-dev
  versao nlohmann-json3-dev
  versao libsqlite3-dev
  versao zlib1g-dev
  versao libminizip-dev
} | sha256sum | cut -c1-16)"
prefixo="$cache/prefixo-$chave"

if [ -f "$prefixo/.completo" ]; then
  echo "$prefixo"
  exit 0
fi

log="$cache/logs"
mkdir -p "$cache" "$log"
rm -rf "$prefixo" "$cache/obra"
obra="$cache/obra"
mkdir -p "$prefixo" "$obra"

cmake_win() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDAREVUZE_PREFIXO_WIN="$prefixo" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefixo" "$@"
}

etapa "GoogleTest (/usr/src/googletest, $(versao libgtest-dev))"
registrar gtest-configurar cmake_win -S /usr/src/googletest -B "$obra/gtest" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
registrar gtest-compilar cmake --build "$obra/gtest" -j "$jobs"
registrar gtest-instalar cmake --install "$obra/gtest"

etapa "nlohmann::json ($(versao nlohmann-json3-dev))"
mkdir -p "$prefixo/include" "$prefixo/share/cmake"
cp -r /usr/include/nlohmann "$prefixo/include/"
# Its CMake files find the headers relative to themselves.
cp -r /usr/share/cmake/nlohmann_json "$prefixo/share/cmake/"

etapa "fontes Debian (apt-get source, configuração particular)"
preparar_apt_particular
rm -rf "$obra/fontes"
mkdir -p "$obra/fontes"
(cd "$obra/fontes" && registrar apt-source "${apt_particular[@]}" source curl cpp-httplib "sqlite3=$(versao libsqlite3-dev)" \
  "zlib=$(versao zlib1g-dev)" "minizip=$(versao libminizip-dev)")

etapa "cpp-httplib (cabeçalho único)"
httplib_h="$(find "$obra/fontes" -maxdepth 2 -path '*cpp-httplib-*/httplib.h' | head -n1)"
[ -n "$httplib_h" ] || { echo "httplib.h não encontrado na fonte do cpp-httplib" >&2; exit 1; }
cp "$httplib_h" "$prefixo/include/httplib.h"
mkdir -p "$prefixo/lib/pkgconfig"
versao_httplib="$(sed -n 's/^#define CPPHTTPLIB_VERSION "\(.*\)"/\1/p' "$prefixo/include/httplib.h")"
cat >"$prefixo/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include

Name: cpp-httplib
Description: C++ HTTP library (header only, Windows)
Version: $versao_httplib
Cflags: -I\${includedir}
Libs: -lws2_32 -lcrypt32
EOF

etapa "libcurl (estática, Schannel)"
curl_src="$(find "$obra/fontes" -maxdepth 1 -type d -name 'curl-*' | head -n1)"
[ -n "$curl_src" ] || { echo "fonte do curl não encontrada" >&2; exit 1; }
# Only what the site client uses: HTTP(S) through Schannel, no other library.
registrar curl-configurar cmake_win -S "$curl_src" -B "$obra/curl" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
  -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF \
  -DUSE_WIN32_IDN=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_BUNDLE=none \
  -DCURL_CA_PATH=none
registrar curl-compilar cmake --build "$obra/curl" -j "$jobs"
registrar curl-instalar cmake --install "$obra/curl"

etapa "SQLite (estática, $(versao libsqlite3-dev))"
sqlite_src="$(find "$obra/fontes" -maxdepth 1 -type d -name 'sqlite3-*' | head -n1)"
[ -n "$sqlite_src" ] || { echo "fonte do SQLite não encontrada" >&2; exit 1; }
# The one-file amalgamation is plain C made on this machine (with tclsh); the
# Windows compiler then builds it alone.
mkdir -p "$obra/sqlite"
(cd "$obra/sqlite" && registrar sqlite-configurar "$sqlite_src/configure" --disable-tcl \
  && registrar sqlite-amalgama make sqlite3.c)
registrar sqlite-compilar x86_64-w64-mingw32-gcc-posix -O2 -D_WIN32_WINNT=0x0A00 \
  -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
  -c "$obra/sqlite/sqlite3.c" -o "$obra/sqlite/sqlite3.o"
registrar sqlite-arquivar x86_64-w64-mingw32-gcc-ar-posix rcs "$prefixo/lib/libsqlite3.a" "$obra/sqlite/sqlite3.o"
cp "$obra/sqlite/sqlite3.h" "$obra/sqlite/sqlite3ext.h" "$prefixo/include/"

etapa "zlib ($(versao zlib1g-dev)) e minizip ($(versao libminizip-dev)), estáticas"
zlib_src="$(find "$obra/fontes" -maxdepth 1 -type d -name 'zlib-*' | head -n1)"
[ -n "$zlib_src" ] || { echo "fonte do zlib não encontrada" >&2; exit 1; }
minizip_src="$(dirname "$(find "$obra/fontes" -path '*minizip-*' -name iowin32.c | head -n1)")"
[ -f "$minizip_src/zip.c" ] || { echo "fonte do minizip não encontrada" >&2; exit 1; }
mkdir -p "$obra/zlib" "$prefixo/include/minizip"
# The library's own C files, and minizip's writer, reader and file layers
# (iowin32: wide-character paths, for a pilot folder with accents).
for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
  inftrees trees uncompr zutil; do
  registrar "zlib-$c" x86_64-w64-mingw32-gcc-posix -O2 -c "$zlib_src/$c.c" -o "$obra/zlib/$c.o"
done
registrar zlib-arquivar x86_64-w64-mingw32-gcc-ar-posix rcs "$prefixo/lib/libz.a" "$obra/zlib"/*.o
cp "$zlib_src/zlib.h" "$zlib_src/zconf.h" "$prefixo/include/"
for c in zip unzip ioapi iowin32; do
  registrar "minizip-$c" x86_64-w64-mingw32-gcc-posix -O2 -I"$zlib_src" \
    -c "$minizip_src/$c.c" -o "$obra/zlib/mz-$c.o"
done
registrar minizip-arquivar x86_64-w64-mingw32-gcc-ar-posix rcs "$prefixo/lib/libminizip.a" \
  "$obra/zlib"/mz-*.o
cp "$minizip_src"/{zip,unzip,ioapi,iowin32}.h "$prefixo/include/minizip/"
cat >"$prefixo/lib/pkgconfig/minizip.pc" <<FIM
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: minizip
Description: zip and unzip on zlib (static, Windows)
Version: $(versao libminizip-dev)
Cflags: -I\${includedir}/minizip -I\${includedir}
Libs: -L\${libdir} -lminizip -lz
FIM

rm -rf "$obra"
touch "$prefixo/.completo"
# Older prefixes are of no use once a new one is complete.
find "$cache" -maxdepth 1 -type d -name 'prefixo-*' ! -path "$prefixo" -exec rm -rf {} +
echo "$prefixo"
