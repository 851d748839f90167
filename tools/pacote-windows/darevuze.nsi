; Darevuze's installer for Windows: per user, no administrator rights.
;   makensis -DVERSAO=2.1 -DVERSAO4=2.1.0.57 -DORIGEM=<staged folder>
;            -DLISTA=<list of its files> -DSAIDA=<installer.exe> darevuze.nsi
; VERSAO is the version the pilot reads, VERSAO4 the same as major.minor.patch.build.
; The pilot's data folder (%APPDATA%\Darevuze: configuration, key file, resume
; file, logbook) is never touched, not even by the uninstaller.
;
; The installed files are listed in the install folder (LISTA_NOME): an
; upgrade and the uninstaller remove exactly what that list names, so a file a
; newer version no longer ships goes, and nothing else in a folder the pilot
; chose is touched. Neither runs while Darevuze is open (it holds the named
; mutex Local\Darevuze): a running program's files cannot be replaced, and a
; mix of versions would stay. Silent (/S), they then change nothing and exit 2.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; A file that cannot be written fails the install: never a mix of versions.
AllowSkipFiles off

!include "MUI2.nsh"
!include "LogicLib.nsh"

!ifndef VERSAO
  !error "VERSAO não definida"
!endif
!ifndef VERSAO4
  !error "VERSAO4 não definida"
!endif
!ifndef ORIGEM
  !error "ORIGEM não definida"
!endif
!ifndef LISTA
  !error "LISTA não definida"
!endif
!ifndef SAIDA
  !error "SAIDA não definida"
!endif

!define NOME "Darevuze"
!define EDITOR "Razurad Virtual"
!define CHAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Darevuze"
!define LISTA_NOME "arquivos-instalados.txt"
; Exit code of a refused run (NSIS's own for "aborted by the script").
!define RECUSADO 2

Name "${NOME} ${VERSAO}"
OutFile "${SAIDA}"
InstallDir "$LOCALAPPDATA\Programs\Darevuze"
InstallDirRegKey HKCU "Software\Darevuze" "Pasta"
BrandingText "${NOME} ${VERSAO} — ${EDITOR}"

VIProductVersion "${VERSAO4}"
VIAddVersionKey /LANG=0 "ProductName" "${NOME}"
VIAddVersionKey /LANG=0 "CompanyName" "${EDITOR}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalador do ${NOME}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSAO4}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSAO}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${EDITOR}"

!define MUI_ICON "${ORIGEM}\assets\darevuze.ico"
!define MUI_UNICON "${ORIGEM}\assets\darevuze.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\darevuze.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Abrir o Darevuze agora"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

!macro FUNCOES UN
; Returns only once Darevuze is closed: asks the pilot to close it; silent, or
; when the pilot gives up, ends the run before anything changed.
Function ${UN}esperar_fechado
  Push $0
  laco:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\Darevuze") p .r0'
    ${If} $0 != 0
      System::Call 'kernel32::CloseHandle(p r0)'
      ${If} ${Silent}
        SetErrorLevel ${RECUSADO}
        Quit
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "O Darevuze está aberto. Feche o programa (encerre ou deixe salvo o voo em andamento) e clique em Repetir." \
        IDRETRY laco
      SetErrorLevel ${RECUSADO}
      Quit
    ${EndIf}
  Pop $0
FunctionEnd

; Removes from $INSTDIR what the list in $R0 names: one entry a line, files
; first, then folders ending in "\", the deepest first, each removed only once
; empty. An entry that reaches outside $INSTDIR is passed over. $R9 is 1 when a
; listed file could not be removed (in use by another program).
Function ${UN}remover_lista
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R9 0
  ClearErrors
  FileOpen $0 "$R0" r
  IfErrors fim
  linha:
    ClearErrors
    FileRead $0 $1
    IfErrors fechar
    ; Without the line break.
    sem_quebra:
      StrCpy $2 $1 1 -1
      StrCmp $2 "$\r" cortar
      StrCmp $2 "$\n" cortar
      Goto limpa
    cortar:
      StrCpy $1 $1 -1
      Goto sem_quebra
    limpa:
    StrCmp $1 "" linha
    StrCpy $2 $1 1
    StrCmp $2 "\" linha
    StrCmp $2 "/" linha
    StrCpy $3 0
    procurar:
      StrCpy $2 $1 2 $3
      StrCmp $2 "" segura
      StrCmp $2 ".." linha
      StrCpy $2 $2 1
      StrCmp $2 ":" linha
      IntOp $3 $3 + 1
      Goto procurar
    segura:
    StrCpy $2 $1 1 -1
    ${If} $2 == "\"
      StrCpy $2 $1 -1
      RMDir "$INSTDIR\$2"
    ${Else}
      Delete "$INSTDIR\$1"
      ${If} ${FileExists} "$INSTDIR\$1"
        StrCpy $R9 1
      ${EndIf}
    ${EndIf}
    Goto linha
  fechar:
    FileClose $0
  fim:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The list of what is installed in $INSTDIR into $R0; where none is (a version
; older than the list, or a list deleted by hand) this package's own.
Function ${UN}lista_instalada
  StrCpy $R0 "$INSTDIR\${LISTA_NOME}"
  ${IfNot} ${FileExists} "$R0"
    InitPluginsDir
    SetOutPath "$PLUGINSDIR"
    File "/oname=${LISTA_NOME}" "${LISTA}"
    StrCpy $R0 "$PLUGINSDIR\${LISTA_NOME}"
  ${EndIf}
FunctionEnd
!macroend
!insertmacro FUNCOES ""
!insertmacro FUNCOES "un."

Function .onInit
  Call esperar_fechado
FunctionEnd

Function un.onInit
  Call un.esperar_fechado
FunctionEnd

Section "Darevuze" SecPrograma
  SectionIn RO
  ; The pilot may have opened it while the pages were shown.
  Call esperar_fechado
  ; What the previous version installed goes first, exactly that.
  Call lista_instalada
  Call remover_lista
  ${If} $R9 == 1
    SetErrorLevel ${RECUSADO}
    MessageBox MB_OK|MB_ICONSTOP \
      "Arquivos do Darevuze estão em uso por outro programa em $INSTDIR. Feche-o e instale de novo." \
      /SD IDOK
    Abort
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${ORIGEM}\*.*"
  File "/oname=${LISTA_NOME}" "${LISTA}"
  WriteUninstaller "$INSTDIR\desinstalar.exe"

  CreateShortCut "$SMPROGRAMS\Darevuze.lnk" "$INSTDIR\darevuze.exe" "" "$INSTDIR\darevuze.exe" 0

  WriteRegStr HKCU "Software\Darevuze" "Pasta" "$INSTDIR"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayName" "${NOME}"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayVersion" "${VERSAO}"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "Publisher" "${EDITOR}"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\darevuze.exe,0"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKCU "${CHAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
!ifdef TAMANHO_KB
  WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "EstimatedSize" ${TAMANHO_KB}
!endif
  WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKCU "${CHAVE_DESINSTALAR}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Call un.lista_instalada
  Call un.remover_lista
  ; A file still in use stays, and so do the list, the uninstaller, the
  ; shortcut and the Apps entry: the pilot can close it and uninstall again.
  ${If} $R9 == 1
    SetErrorLevel ${RECUSADO}
    MessageBox MB_OK|MB_ICONSTOP \
      "Arquivos do Darevuze estão em uso por outro programa e ficaram em $INSTDIR. Feche-o e desinstale de novo." \
      /SD IDOK
    Abort
  ${EndIf}
  Delete "$SMPROGRAMS\Darevuze.lnk"
  Delete "$INSTDIR\${LISTA_NOME}"
  Delete "$INSTDIR\desinstalar.exe"
  ; Only when empty: files the pilot put there stay with their folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CHAVE_DESINSTALAR}"
  DeleteRegKey HKCU "Software\Darevuze"
SectionEnd
