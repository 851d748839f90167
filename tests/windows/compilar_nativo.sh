#!/usr/bin/env sh
# Builds one test program for this machine (not for Windows) from inside the
# Windows build: the cross build's pkg-config settings are dropped.
#   compilar_nativo.sh <c++> <pkg-config> <source root> <source.cpp> <output>
set -eu
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_PATH
cxx="$1" pkg="$2" raiz="$3" fonte="$4" saida="$5"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -O1 -I"$raiz" "$fonte" -o "$saida" $("$pkg" --cflags --libs cpp-httplib openssl) -pthread
