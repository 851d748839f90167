# Shared by the scripts that cross-build the Windows dependencies; sourced,
# never run. The caller sets $cache (the cache folder) and $log (its logs).

# Debian packages of the Windows pass: the cross compiler and wine; dpkg-dev
# unpacks the source packages (apt-get source); tcl makes SQLite's one-file
# source; Xvfb and xauth give the windows platform a display; NSIS makes the
# installer; xdotool types and clicks as a pilot in the flight under wine;
# fonts-wine gives that prefix Tahoma, the dialogs' font.
PACOTES_WINDOWS=(g++-mingw-w64-x86-64-posix wine64 dpkg-dev tcl xvfb xauth nsis xdotool fonts-wine)

# The cache folder of the Windows pass, unless DAREVUZE_CACHE_WINDOWS names another.
CACHE_WINDOWS="${DAREVUZE_CACHE_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/darevuze-windows}"

versao() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo ausente; }
# The program's own version, from the project's CMakeLists.txt. Needs $raiz.
versao_programa() { sed -n 's/^project(darevuze VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt"; }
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
  build="${BUILD_DIR_WIN:-build-win}"
  # Qt's toolchain file loads ours (the copy kept in its prefix) and adds Qt's
  # own paths and host tools (moc, rcc and uic of the Linux Qt).
  local toolchain="$prefixo_qt/lib/cmake/Qt6/qt.toolchain.cmake"
  if [ -f "$build/CMakeCache.txt" ] && ! grep -qF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  cmake -S "$raiz" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DDAREVUZE_PREFIXO_WIN="$prefixo" \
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
  [ -f "$WINEPREFIX/system.reg" ] || echo "== prefixo do wine em $WINEPREFIX" >&2
  # The server starts in the prefix folder: it must exist before the first boot.
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p
  trap '"$wineserver" -k 2>/dev/null || true' EXIT
  "$wine" wineboot </dev/null >/dev/null 2>&1
}

# A Linux path as wine's Z: drive sees it.
caminho_wine() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }
