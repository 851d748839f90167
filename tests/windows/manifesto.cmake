# darevuze.exe's resources read back with the MinGW resource compiler, on the
# build machine: one application manifest with what Windows 10/11 and Qt 6
# need, and the same four-part version in the manifest and the version block.
#   cmake -DEXE=darevuze.exe -DWINDRES=x86_64-w64-mingw32-windres -P manifesto.cmake
execute_process(COMMAND ${WINDRES} -J coff -O rc -i ${EXE}
  OUTPUT_VARIABLE rc ERROR_VARIABLE erro RESULT_VARIABLE saida)
if(NOT saida EQUAL 0)
  message(FATAL_ERROR "windres não leu ${EXE}: ${erro}")
endif()

string(REGEX MATCHALL "[0-9]+ 24 /\\* RT_MANIFEST \\*/" manifestos "${rc}")
list(LENGTH manifestos n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "o exe tem ${n} manifestos; esperado um, de id 1")
endif()
if(NOT manifestos STREQUAL "1 24 /* RT_MANIFEST */")
  message(FATAL_ERROR "o manifesto não tem o id 1: ${manifestos}")
endif()
# The manifest's text: the quoted lines after its header, quotes doubled.
string(FIND "${rc}" "1 24 /* RT_MANIFEST */" ini)
string(SUBSTRING "${rc}" ${ini} -1 resto)
string(FIND "${resto}" "\nEND" fim)
string(SUBSTRING "${resto}" 0 ${fim} bloco)
string(REPLACE "\"\"" "\"" texto "${bloco}")

foreach(exigido IN ITEMS
    "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"
    ">PerMonitorV2</dpiAwareness>"
    ">true/pm</dpiAware>"
    ">true</longPathAware>"
    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
    "<requestedExecutionLevel level=\"asInvoker\"")
  string(FIND "${texto}" "${exigido}" achou)
  if(achou EQUAL -1)
    message(FATAL_ERROR "falta no manifesto: ${exigido}")
  endif()
endforeach()
# Left out on purpose: every path goes through the UTF-16 calls.
string(FIND "${texto}" "<activeCodePage" utf8)
if(NOT utf8 EQUAL -1)
  message(FATAL_ERROR "o manifesto liga a página de código UTF-8")
endif()

string(REGEX MATCH "FILEVERSION ([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+)" _ "${rc}")
if(NOT CMAKE_MATCH_COUNT EQUAL 4)
  message(FATAL_ERROR "sem FILEVERSION de quatro partes no bloco de versão")
endif()
set(versao "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
string(FIND "${texto}" "name=\"RazuradVirtual.Darevuze\" version=\"${versao}\"" achou)
if(achou EQUAL -1)
  message(FATAL_ERROR "a versão do manifesto não é a do bloco de versão (${versao})")
endif()
string(FIND "${rc}" "VALUE \"FileVersion\", \"${versao}\"" achou)
if(achou EQUAL -1)
  message(FATAL_ERROR "o texto FileVersion não é ${versao}")
endif()
message(STATUS "manifesto e versão ${versao} no exe")
