#!/usr/bin/env bash
# ctest's wine wrapper against a stand-in wine: a run that never started (a
# failure with no output) is repeated once and noted; any other result stands;
# output and errors stay on their own streams.
#   wine_teste_test.sh <wine-teste.sh>
set -u
wrapper="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/wine" <<'FALSO'
#!/usr/bin/env bash
# Stand-in wine: $MODO says what each call does; calls are counted.
n=$(($(cat "$CHAMADAS" 2>/dev/null || echo 0) + 1))
echo "$n" >"$CHAMADAS"
case "$MODO" in
  mudo-depois-ok) [ "$n" -eq 1 ] && exit 5; echo "ok $*"; exit 0 ;;
  sempre-mudo) exit 3 ;;
  falha-falando) echo "falhou" >&2; exit 1 ;;
  dois-fluxos) echo "saída"; echo "erro" >&2; exit 0 ;;
esac
FALSO
chmod +x "$tmp/wine"

falhas=0
# modo | código esperado | chamadas | saída | erros (sem a nota) | notas
while IFS='|' read -r modo codigo chamadas saida erros notas; do
  rm -f "$tmp/n" "$tmp/notas"
  CHAMADAS="$tmp/n" MODO="$modo" DAREVUZE_WINE_REPETIDOS="$tmp/notas" \
    bash "$wrapper" "$tmp/wine" prog.exe --x >"$tmp/out" 2>"$tmp/err"
  rc=$?
  obtido="$rc|$(cat "$tmp/n")|$(cat "$tmp/out")|$(grep -v 'wine não iniciou' "$tmp/err")|$(wc -l 2>/dev/null <"$tmp/notas" || echo 0)"
  esperado="$codigo|$chamadas|$saida|$erros|$notas"
  if [ "$obtido" != "$esperado" ]; then
    echo "$modo: esperava '$esperado', veio '$obtido'" >&2
    falhas=$((falhas + 1))
  fi
done <<'CASOS'
mudo-depois-ok|0|2|ok prog.exe --x||1
sempre-mudo|3|2|||1
falha-falando|1|1||falhou|0
dois-fluxos|0|1|saída|erro|0
CASOS
[ "$falhas" -eq 0 ] && echo "4 casos"
exit "$falhas"
