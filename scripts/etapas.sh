# The test command's stages, timed: each stage's start, wall clock and CPU
# seconds go to one file, and `etapas_resumo` prints them as a table. Sourced,
# never run. Stages may run at the same time (a background build beside the
# tests): each writes its own line.

# Starts the count of a whole run; stages started later append to $ETAPAS_ARQ.
etapas_iniciar() {
  ETAPAS_ARQ="$(mktemp "${TMPDIR:-/tmp}/darevuze-etapas.XXXXXX")"
  ETAPAS_T0="$(date +%s.%N)"
  export ETAPAS_ARQ ETAPAS_T0
}

# `etapa_medir nome comando...`: runs the command as the named stage and keeps
# its exit status. Its CPU is what the command and the children it waited for
# used (bash's `time`), its output stays where it was.
etapa_medir() {
  local nome="$1"
  shift
  local ini fim rc=0 tempos
  tempos="$(mktemp "${TMPDIR:-/tmp}/darevuze-tempo.XXXXXX")"
  ini="$(date +%s.%N)"
  # The command's stderr goes to fd 3 (the caller's); only time's report goes to the file.
  {
    local TIMEFORMAT='%U %S'
    time "$@" 2>&3
  } 3>&2 2>"$tempos" || rc=$?
  fim="$(date +%s.%N)"
  if [ -n "${ETAPAS_ARQ:-}" ]; then
    printf '%s\t%s\t%s\t%s\t%s\n' "$nome" "$ini" "$fim" "$(tail -n1 "$tempos")" "$rc" >>"$ETAPAS_ARQ"
  fi
  rm -f "$tempos"
  return "$rc"
}

# The table: each stage's start and length in minutes from the run's start, its
# CPU seconds and, when it failed, its status; then the whole run.
etapas_resumo() {
  [ -n "${ETAPAS_ARQ:-}" ] && [ -f "$ETAPAS_ARQ" ] || return 0
  local agora cpu_total
  agora="$(date +%s.%N)"
  # User and system CPU of this shell's children so far (bash's `times`, 2nd line).
  cpu_total="$(times | tail -n1 | awk '{
    n = 0
    for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); n += p[1] * 60 + p[2] }
    printf "%.0f", n }')"
  echo "== tempo das etapas (minutos de relógio desde o início; CPU em segundos)"
  sort -t $'\t' -k2,2n "$ETAPAS_ARQ" | awk -F '\t' -v t0="$ETAPAS_T0" -v agora="$agora" -v cpu="$cpu_total" '
    # Widths in bytes: "í" and "ç", "ã" take two each.
    BEGIN { printf "%-34s %8s %10s %8s\n", "etapa", "início", "duração", "CPU (s)" }
    {
      split($4, c, " ")
      estado = ($5 == 0) ? "" : "  (falhou: " $5 ")"
      printf "%-34s %7.1f %8.1f %8.0f%s\n", $1, ($2 - t0) / 60, ($3 - $2) / 60, c[1] + c[2], estado
    }
    END { printf "%-34s %7s %8.1f %8s\n", "total", "", (agora - t0) / 60, cpu }'
}
