#!/usr/bin/env bash
# Cross-builds what the Windows build needs, from Debian's packages only, into
# a cached prefix (printed on the last line):
#   - GoogleTest from the sources that libgtest-dev ships;
#   - the nlohmann::json headers and CMake files of nlohmann-json3-dev, copied,
#     so that the host's /usr/include never reaches a Windows compile;
#   - libcurl (static, Schannel for TLS) and the single-file cpp-httplib header,
#     from Debian's source packages, fetched with a private apt configuration
#     (deb-src entries for this machine's own release) that leaves the machine's
#     sources untouched.
# A second run finds the prefix complete and returns at once.
#   bash scripts/deps-windows.sh [cache folder]
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
toolchain="$raiz/cmake/mingw-w64-x86_64.cmake"

cache="${1:-${DAREVUZE_CACHE_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/darevuze-windows}}"
jobs="${DAREVUZE_JOBS:-$(nproc)}"

# Raise when a change below changes what goes into the prefix.
RECEITA=1
versao() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo ausente; }
# The prefix is named after what goes into it: another compiler, another
# GoogleTest or JSON package, or another recipe gives a new prefix.
chave="$( {
  echo "receita $RECEITA"
  versao gcc-mingw-w64-x86-64-posix
  versao g++-mingw-w64-x86-64-posix
  versao libgtest-dev
  versao nlohmann-json3-dev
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

etapa() { echo "== $*" >&2; }
# Long builds write to a log of their own; on failure its end is shown.
registrar() {
  local nome="$1"
  shift
  if ! "$@" >"$log/$nome.log" 2>&1; then
    tail -n 40 "$log/$nome.log" >&2
    echo "falhou: $nome (log completo em $log/$nome.log)" >&2
    exit 1
  fi
}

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

# Private apt: deb-src twins of the machine's Debian entries (same addresses,
# suites and keys), with lists and downloads kept in the cache.
etapa "fontes Debian (apt-get source, configuração particular)"
apt_dir="$cache/apt"
mkdir -p "$apt_dir/fontes.d" "$apt_dir/listas/partial" "$apt_dir/cache/archives/partial"
. /etc/os-release
gerar_deb_src() {
  local arq
  for arq in /etc/apt/sources.list.d/*.sources; do
    [ -f "$arq" ] || continue
    awk -v rel="$VERSION_CODENAME" '
      function sai() {
        if (tipos ~ /(^| )deb( |$)/ && uris != "") {
          n = split(suites, s, " "); ok = ""
          for (i = 1; i <= n; i++)
            if (s[i] == rel || s[i] == rel "-updates" || s[i] == rel "-security") ok = ok " " s[i]
          if (ok != "") {
            printf "Types: deb-src\nURIs: %s\nSuites:%s\nComponents: %s\n", uris, ok, comps
            if (chave != "") printf "Signed-By: %s\n", chave
            printf "\n"
          }
        }
        tipos = uris = suites = comps = chave = ""
      }
      /^#/ { next }
      /^[[:space:]]*$/ { sai(); next }
      /^Types:/ { sub(/^Types:[[:space:]]*/, ""); tipos = $0 }
      /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); chave = $0 }
      END { sai() }
    ' "$arq"
  done
  for arq in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$arq" ] || continue
    awk -v rel="$VERSION_CODENAME" '
      $1 == "deb" {
        i = 2; opc = ""
        if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opc = opc $i " "; i++ } opc = opc $i " "; i++ }
        suite = $(i + 1)
        if (suite == rel || suite == rel "-updates" || suite == rel "-security") {
          linha = "deb-src " opc
          for (j = i; j <= NF; j++) linha = linha $j " "
          print linha
        }
      }' "$arq" >>"$apt_dir/fontes.list"
  done
}
: >"$apt_dir/fontes.list"
gerar_deb_src >"$apt_dir/fontes.d/debian-src.sources"
if [ ! -s "$apt_dir/fontes.d/debian-src.sources" ] && [ ! -s "$apt_dir/fontes.list" ]; then
  echo "nenhuma entrada Debian de $VERSION_CODENAME em /etc/apt: sem deb-src para usar" >&2
  exit 1
fi
apt_particular=(apt-get -q
  -o Dir::Etc::SourceList="$apt_dir/fontes.list"
  -o Dir::Etc::SourceParts="$apt_dir/fontes.d"
  -o Dir::State::Lists="$apt_dir/listas"
  -o Dir::Cache="$apt_dir/cache"
  -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o APT::Sandbox::User=root)
registrar apt-update "${apt_particular[@]}" update
rm -rf "$obra/fontes"
mkdir -p "$obra/fontes"
(cd "$obra/fontes" && registrar apt-source "${apt_particular[@]}" source curl cpp-httplib)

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

rm -rf "$obra"
touch "$prefixo/.completo"
# Older prefixes are of no use once a new one is complete.
find "$cache" -maxdepth 1 -type d -name 'prefixo-*' ! -path "$prefixo" -exec rm -rf {} +
echo "$prefixo"
