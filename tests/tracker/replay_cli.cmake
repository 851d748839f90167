# Runs the darevuze-replay executable: a fixture file, standard input, a bad file,
# an unknown option and the test flight piped into a replay.
# Called with -DREPLAY=<executable> -DDADOS=<fixture folder>, and -DEMULADOR=<program>
# when the executable runs through one (wine for a Windows build).

function(falhar msg)
  message(FATAL_ERROR "${msg}")
endfunction()

function(campo saida json)
  string(JSON valor ERROR_VARIABLE erro GET "${json}" ${ARGN})
  if(erro)
    falhar("resposta sem ${ARGN}: ${erro}")
  endif()
  set(${saida} "${valor}" PARENT_SCOPE)
endfunction()

function(tamanho saida json)
  string(JSON valor ERROR_VARIABLE erro LENGTH "${json}" ${ARGN})
  if(erro)
    falhar("resposta sem ${ARGN}: ${erro}")
  endif()
  set(${saida} "${valor}" PARENT_SCOPE)
endfunction()

function(esperar_igual obtido esperado o_que)
  if(NOT "${obtido}" STREQUAL "${esperado}")
    falhar("${o_que}: esperava '${esperado}', veio '${obtido}'")
  endif()
endfunction()

# A short departure, from a file and from standard input: same result.
execute_process(COMMAND ${EMULADOR} ${REPLAY} --inicio "2025-03-01 08:00:00" --intervalo 5 ${DADOS}/curto.jsonl
  RESULT_VARIABLE st OUTPUT_VARIABLE arq ERROR_VARIABLE err)
esperar_igual("${st}" "0" "status do arquivo curto (${err})")
execute_process(COMMAND ${EMULADOR} ${REPLAY} --inicio "2025-03-01 08:00:00" --intervalo 5
  INPUT_FILE ${DADOS}/curto.jsonl RESULT_VARIABLE st OUTPUT_VARIABLE ent ERROR_VARIABLE err)
esperar_igual("${st}" "0" "status pela entrada padrão (${err})")
esperar_igual("${ent}" "${arq}" "arquivo e entrada padrão")

campo(fase "${arq}" estado fase)
esperar_igual("${fase}" "Táxi" "fase")
campo(t "${arq}" estado t)
esperar_igual("${t}" "6.5" "relógio do rastreador (linhas puladas não contam)")
campo(saida "${arq}" pirep hora_saida)
esperar_igual("${saida}" "2025-03-01 08:00:06" "hora de saída")
tamanho(n_eventos "${arq}" estado eventos)
esperar_igual("${n_eventos}" "3" "número de eventos")
tamanho(n_pos "${arq}" estado posicoes)
esperar_igual("${n_pos}" "2" "número de posições")
campo(comb "${arq}" combustivel_usado)
esperar_igual("${comb}" "8" "combustível usado")
# Non-ASCII goes out as escapes.
string(FIND "${arq}" "T\\u00e1xi" escapado)
string(FIND "${arq}" "Táxi" cru)
if(escapado EQUAL -1 OR NOT cru EQUAL -1)
  falhar("saída sem os escapes de não-ASCII: ${arq}")
endif()

# A sample without "no_chao" on line 3: one line on stderr, status 2.
execute_process(COMMAND ${EMULADOR} ${REPLAY} ${DADOS}/ruim.jsonl
  RESULT_VARIABLE st OUTPUT_VARIABLE out ERROR_VARIABLE err)
esperar_igual("${st}" "2" "status da linha ruim")
esperar_igual("${out}" "" "saída com linha ruim")
esperar_igual("${err}" "darevuze-replay: linha 3: chave \"no_chao\" ausente ou de tipo errado\n" "erro da linha ruim")

execute_process(COMMAND ${EMULADOR} ${REPLAY} --depressa
  RESULT_VARIABLE st OUTPUT_VARIABLE out ERROR_VARIABLE err)
esperar_igual("${st}" "2" "status de opção desconhecida")
esperar_igual("${err}" "darevuze-replay: opção desconhecida: --depressa\n" "erro de opção desconhecida")

# The test flight with failures, piped into a replay: a whole flight.
execute_process(
  COMMAND ${EMULADOR} ${REPLAY} --voo-teste -23.4356,-46.4731 -22.8099,-43.2505 --falhas
  COMMAND ${EMULADOR} ${REPLAY} --intervalo 5
  RESULTS_VARIABLE sts OUTPUT_VARIABLE voo ERROR_VARIABLE err)
esperar_igual("${sts}" "0;0" "status do voo de teste em pipe (${err})")
campo(fase "${voo}" estado fase)
esperar_igual("${fase}" "Chegada" "fase final do voo de teste")
campo(toque "${voo}" estado toque_fpm)
esperar_igual("${toque}" "185" "toque do voo de teste")
campo(nota "${voo}" nota_prevista)
esperar_igual("${nota}" "100" "nota do voo de teste")
campo(terminou "${voo}" estado terminou)
esperar_igual("${terminou}" "ON" "voo de teste terminado")
