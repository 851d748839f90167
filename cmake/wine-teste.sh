#!/usr/bin/env bash
# ctest's emulator for the Windows build: runs one program under wine.
#   wine-teste.sh <wine> <program.exe> [arguments...]
# The program writes to files, which are shown on ctest's streams as they grow
# (so a program ctest kills at its time-out still leaves what it printed): a
# process wine starts on the side (its desktop, its RPC service) inherits the
# program's output and would hold ctest's pipe open, and ctest waited on it for
# minutes.
# Now and then wine ends a program before it starts: no output at all and a
# failure (seen once in CI, 0.01 s). Only such a run is repeated, once, and
# noted in $DAREVUZE_WINE_REPETIDOS when that is set; a program that printed
# anything has started, and its result stands.
set -u
wine="$1"
shift
saida="$(mktemp "${TMPDIR:-/tmp}/wine-teste.XXXXXX")" || exit 125
erros="$(mktemp "${TMPDIR:-/tmp}/wine-teste.XXXXXX")" || exit 125
trap 'rm -f "$saida" "$erros"' EXIT
# A program in the background would read /dev/null: it keeps this one's input.
exec 3<&0
for tentativa in 1 2; do
  "$wine" "$@" <&3 >"$saida" 2>"$erros" &
  programa=$!
  tail -q -s 0.05 -n +1 -f --pid="$programa" "$saida" &
  tail -q -s 0.05 -n +1 -f --pid="$programa" "$erros" >&2 &
  wait "$programa"
  rc=$?
  wait # the two tails end after the program's last line
  [ "$rc" -eq 0 ] || [ -s "$saida" ] || [ -s "$erros" ] || [ "$tentativa" -eq 2 ] && break
  nota="wine não iniciou $(basename "$1") (código $rc, sem saída): repetido uma vez"
  echo "$nota" >&2
  [ -z "${DAREVUZE_WINE_REPETIDOS:-}" ] || echo "$nota: $*" >>"$DAREVUZE_WINE_REPETIDOS"
done
exit "$rc"
