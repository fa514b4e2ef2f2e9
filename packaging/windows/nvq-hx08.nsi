; The Windows installer of the NVQ-HX08 update tool (scripts/windows):
; the window with a Start-menu entry, the headless front end on the PATH,
; an uninstaller that takes all of it away again.
;   makensis -DVERSION=1.1.0.0 -DDIST=dist/windows -DOUTFILE=dist/nvq-hx08-setup-1.1.0.0.exe
; The programs are 64-bit: so is the installer (it also runs where Wine has
; no 32-bit part).
Target amd64-unicode
!include "MUI2.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
${StrStr}
${UnStrRep}

!ifndef VERSION | DIST | OUTFILE
  !error "VERSION, DIST and OUTFILE must be given (scripts/windows does)"
!endif

!define PRODUCT "NVQ-HX08"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\nvq-hx08"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT} ファームウェア アップデート ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} firmware update tool setup"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "NVQ-HX08 Update Tool Team"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${DIST}\*.exe"
  File "${DIST}\*.dll"
  SetOutPath "$INSTDIR\platforms"
  File "${DIST}\platforms\*.dll"
  SetOutPath "$INSTDIR\styles"
  File "${DIST}\styles\*.dll"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\nvq-hx08.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} firmware update"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; nvq-hx08-update on the machine's PATH. A PATH longer than NSIS's strings
  ; would come back cut off: it is left alone then, and the log says so.
  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $1 $0
  IntCmp $1 ${NSIS_MAX_STRLEN} path_too_long 0 path_too_long
  IntOp $1 $1 + 2
  IntCmp $1 ${NSIS_MAX_STRLEN} path_too_long 0 0
  ${StrStr} $2 "$0;" "$INSTDIR;"
  StrCmp $2 "" 0 path_done
  StrCmp $0 "" 0 +3
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$INSTDIR"
    Goto path_changed
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0;$INSTDIR"
  path_changed:
  SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=5000
  Goto path_done
  path_too_long:
  DetailPrint "PATH is too long to be changed safely; add $INSTDIR to it by hand to run nvq-hx08-update"
  path_done:
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\nvq-hx08.exe"
  Delete "$INSTDIR\nvq-hx08-update.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\platforms\*.dll"
  Delete "$INSTDIR\styles\*.dll"
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
  StrLen $1 $0
  IntCmp $1 ${NSIS_MAX_STRLEN} path_kept 0 path_kept
  ${UnStrRep} $0 "$0;" "$INSTDIR;" ""
  StrCpy $1 $0 1 -1
  StrCmp $1 ";" 0 +2
    StrCpy $0 $0 -1
  WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0"
  SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=5000
  path_kept:
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
