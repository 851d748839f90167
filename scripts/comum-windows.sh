# Shared by the scripts that cross-build the Windows dependencies; sourced,
# never run. The caller sets $cache (the cache folder) and $log (its logs).

# Debian packages of the Windows pass: the cross compiler and wine; dpkg-dev
# unpacks the source packages (apt-get source); tcl makes SQLite's one-file
# source; Xvfb and xauth give the windows platform a display; NSIS makes the
# installer; xdotool types and clicks as a pilot in the flight under wine;
# fonts-wine gives that prefix Tahoma, the dialogs' font; zip makes the
# pilots' zip byte for byte the same from the same files.
PACOTES_WINDOWS=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev tcl xvfb xauth nsis xdotool fonts-wine zip)

# The Windows build folder, BUILD_DIR_WIN (absolute, or inside the checkout) or
# build-win. Needs $raiz.
pasta_build_windows() {
  case "${BUILD_DIR_WIN:-build-win}" in
    /*) echo "$BUILD_DIR_WIN" ;;
    *) echo "$raiz/${BUILD_DIR_WIN:-build-win}" ;;
  esac
}

# The cache folder of the Windows pass, unless DAREVUZE_CACHE_WINDOWS names another.
CACHE_WINDOWS="${DAREVUZE_CACHE_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/darevuze-windows}"

versao() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo ausente; }
# The program's own version, from the project's CMakeLists.txt. Needs $raiz.
versao_programa() { sed -n 's/^project(darevuze VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt"; }
# The same as the four parts Windows wants, major.minor.patch.build: the
# missing ones are 0, the build is DAREVUZE_BUILD or the number of commits (the
# same sources, the same number). Needs $raiz.
versao_windows() {
  local partes build
  IFS=. read -r -a partes <<<"$(versao_programa)"
  [ "${#partes[@]}" -ge 1 ] && [ "${#partes[@]}" -le 3 ] ||
    { echo "versão do programa com ${#partes[@]} partes: $(versao_programa)" >&2; return 1; }
  while [ "${#partes[@]}" -lt 3 ]; do partes+=(0); done
  build="${DAREVUZE_BUILD:-$(git -C "$raiz" rev-list --count HEAD 2>/dev/null || echo 0)}"
  echo "${partes[0]}.${partes[1]}.${partes[2]}.$build"
}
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

# Private apt for `apt-get source`: deb-src twins of the machine's Debian
# entries (same addresses, suites and keys), with lists and downloads kept in
# the cache, so the machine's own sources stay untouched. Sets apt_particular.
preparar_apt_particular() {
  local apt_dir="$cache/apt"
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
}

# The whole program cross-built for Windows: the dependency prefixes (built once
# and cached), then configure and build. Sets prefixo, prefixo_qt, build and
# jobs for the caller; extra arguments go to the build (e.g. --target darevuze).
# Needs $raiz and $cache.
compilar_windows() {
  jobs="${DAREVUZE_JOBS:-$(nproc)}"
  prefixo="$(bash "$raiz/scripts/deps-windows.sh" "$cache" | tail -n1)"
  prefixo_qt="$(bash "$raiz/scripts/deps-windows-qt.sh" "$cache" | tail -n1)"
  build="$(pasta_build_windows)"
  # Qt's toolchain file loads ours (the copy kept in its prefix) and adds Qt's
  # own paths and host tools (moc, rcc and uic of the Linux Qt).
  local toolchain="$prefixo_qt/lib/cmake/Qt6/qt.toolchain.cmake"
  if [ -f "$build/CMakeCache.txt" ] && ! grep -qF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  # DAREVUZE_VERSAO_WINDOWS: the package's four-part version, when it builds.
  cmake -S "$raiz" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DDAREVUZE_PREFIXO_WIN="$prefixo" \
    -DDAREVUZE_VERSAO_WINDOWS="${DAREVUZE_VERSAO_WINDOWS:-}" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DDAREVUZE_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$jobs" "$@"
}

# wine: a prefix of our own ($WINEPREFIX, exported by the caller), quiet,
# without the Mono and Gecko installers, without menu entries and file types
# written into the Linux user's desktop, and one wine server for the caller's
# whole run, ended when the run ends. Booting the prefix here starts wine's own
# background services with their output closed: started by the first program
# instead, they would hold its output open and ctest would wait for them.
# A plain `wineboot` creates a new prefix once; `wineboot --init` on top of that
# starts a second set of services, and then every new wine desktop waits 10 s
# for an RPC service that never comes.
preparar_wine() {
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine="$(command -v wine64 || command -v wine)"
  wineserver=/usr/lib/wine/wineserver64
  [ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
  export WINEDEBUG=-all
  # winedbg off: a program that crashes ends at once, and its test fails, instead
  # of waiting in the debugger until the time-out.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
  export WINEARCH=win64
  local novo=0
  [ -f "$WINEPREFIX/system.reg" ] || { novo=1; echo "== prefixo do wine em $WINEPREFIX" >&2; }
  # The server starts in the prefix folder: it must exist before the first boot.
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p
  trap '"$wineserver" -k 2>/dev/null || true' EXIT
  "$wine" wineboot </dev/null >/dev/null 2>&1
  # A prefix created here, with no display, leaves its server believing in the
  # screen it found then: on the windows platform a tool window of that server
  # is never exposed (the minimised-window test failed on every fresh prefix,
  # and passed once the server was started again). So a new prefix gets a
  # server of its own for the run.
  if [ "$novo" = 1 ]; then
    "$wineserver" -k
    "$wineserver" -w
    "$wineserver" -p
    "$wine" wineboot </dev/null >/dev/null 2>&1
  fi
}

# The installer of the staged folder $1, version $2 (as the pilot reads it) and
# $3 (four parts), written to $4. The folder's files are listed beside it
# ($1.lista, CRLF, folders last and deepest first) for the installer to keep:
# an upgrade and the uninstaller remove exactly what it names. Needs $raiz.
montar_instalador() {
  local pasta="$1" versao="$2" versao4="$3" saida="$4" lista="$1.lista"
  # The installer reads the list in the ANSI code page: plain names only.
  if (cd "$pasta" && find . -mindepth 1 | LC_ALL=C grep -q '[^ -~]'); then
    echo "nome fora do ASCII no pacote: o instalador não o leria" >&2
    return 1
  fi
  {
    (cd "$pasta" && find . -type f | LC_ALL=C sort | sed 's|^\./||; s|/|\\|g')
    (cd "$pasta" && find . -mindepth 1 -type d | LC_ALL=C sort -r | sed 's|^\./||; s|/|\\|g; s|$|\\|')
  } | sed 's/$/\r/' >"$lista"
  # The installer keeps each file's time: the list's is the folder's.
  touch -r "$pasta" "$lista"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSAO="$versao" -DVERSAO4="$versao4" -DORIGEM="$pasta" \
    -DLISTA="$lista" -DSAIDA="$saida" -DTAMANHO_KB="$(du -sk "$pasta" | cut -f1)" \
    "$raiz/tools/pacote-windows/darevuze.nsi"
}

# A Linux path as wine's Z: drive sees it.
caminho_wine() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
