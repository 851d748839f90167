; Darevuze's installer for Windows: per user, no administrator rights.
;   makensis -DVERSAO=2.1 -DORIGEM=<staged folder> -DSAIDA=<installer.exe> darevuze.nsi
; The pilot's data folder (%APPDATA%\Darevuze: configuration, key file, resume
; file, logbook) is never touched, not even by the uninstaller.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"

!ifndef VERSAO
  !error "VERSAO não definida"
!endif
!ifndef ORIGEM
  !error "ORIGEM não definida"
!endif
!ifndef SAIDA
  !error "SAIDA não definida"
!endif
!ifndef ARQUIVOS_NSH
  !error "ARQUIVOS_NSH não definida"
!endif

!define NOME "Darevuze"
!define EDITOR "Razurad Virtual"
!define CHAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Darevuze"

Name "${NOME} ${VERSAO}"
OutFile "${SAIDA}"
InstallDir "$LOCALAPPDATA\Programs\Darevuze"
InstallDirRegKey HKCU "Software\Darevuze" "Pasta"
BrandingText "${NOME} ${VERSAO} — ${EDITOR}"

VIProductVersion "${VERSAO}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${NOME}"
VIAddVersionKey /LANG=0 "CompanyName" "${EDITOR}"
VIAddVersionKey /LANG=0 "FileDescription" "Instalador do ${NOME}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSAO}"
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

Section "Darevuze" SecPrograma
  SectionIn RO
  ; An older version's files go first, so nothing stale is loaded.
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\imageformats"
  SetOutPath "$INSTDIR"
  File /r "${ORIGEM}\*.*"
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
  Delete "$SMPROGRAMS\Darevuze.lnk"
  ; Only what the installer put there (the folder may have been chosen by hand);
  ; the pilot's data lives in %APPDATA%\Darevuze and stays.
  !include "${ARQUIVOS_NSH}"
  Delete "$INSTDIR\desinstalar.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CHAVE_DESINSTALAR}"
  DeleteRegKey HKCU "Software\Darevuze"
SectionEnd
