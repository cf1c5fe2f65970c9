; The Windows setup program of tarvonix, 64-bit, in Russian and English.
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> installer.nsi
;
; STAGE holds the files as they are installed: tarvonix.exe, tarvonix-sim.exe, the DLLs,
; platforms\qwindows.dll, examples\, docs\, copyright.txt and README.txt (Installer.cmake makes
; it). Every file is named here, so the uninstaller removes exactly these and nothing a run left.
;
; Run with /S to install silently, /D=<folder> (last, unquoted) to choose the folder and
; /SIMULATOR to install the simulator too.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!ifndef VERSION | STAGE | OUTFILE
  !error "give -DVERSION=<version> -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe>"
!endif

!define PRODUCT tarvonix
!define PUBLISHER "tarvonix developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define PRODUCT_KEY "Software\${PRODUCT}"
; The Users group by its SID, so the grant works under every language of Windows.
!define USERS_SID "*S-1-5-32-545"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; A reinstall or an upgrade goes where the last one went: the working files are there.
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" InstallLocation
ShowInstDetails show
ShowUninstDetails show

; A version such as 1.2.3 (or 1.2.3-rc1, 1.2.3+git5) becomes the file version 1.2.3.0, which
; Windows wants as four numbers; a version of fewer parts goes without one.
!searchparse /noerrors "${VERSION}." "" VERSION_MAJOR "." VERSION_MINOR "." VERSION_PATCH "."
!searchparse /noerrors "${VERSION_PATCH}-" "" VERSION_PATCH "-"
!searchparse /noerrors "${VERSION_PATCH}+" "" VERSION_PATCH "+"
!if "${VERSION_PATCH}" != ""
  VIProductVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
  VIFileVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
  VIAddVersionKey /LANG=0 ProductName "${PRODUCT}"
  VIAddVersionKey /LANG=0 ProductVersion "${VERSION}"
  VIAddVersionKey /LANG=0 FileVersion "${VERSION}"
  VIAddVersionKey /LANG=0 CompanyName "${PUBLISHER}"
  VIAddVersionKey /LANG=0 FileDescription "${PRODUCT} setup"
  VIAddVersionKey /LANG=0 LegalCopyright "Copyright (C) the tarvonix developers"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define MUI_ABORTWARNING
; Both languages are Unicode here: the choice is offered whatever the system's code page.
!define MUI_LANGDLL_ALLLANGUAGES
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${PRODUCT_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_NOAUTOCLOSE

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString SecProgramName ${LANG_ENGLISH} "tarvonix"
LangString SecProgramName ${LANG_RUSSIAN} "tarvonix"
LangString SecProgramText ${LANG_ENGLISH} \
  "The program, its Qt libraries, examples and a Start menu entry. Its folder becomes writable for all users: it is the working folder."
LangString SecProgramText ${LANG_RUSSIAN} \
  "Программа, библиотеки Qt, примеры и ярлык в меню «Пуск». Папка программы станет доступна для записи всем пользователям: это её рабочая папка."
LangString SecSimulatorName ${LANG_ENGLISH} "Scale simulator"
LangString SecSimulatorName ${LANG_RUSSIAN} "Имитатор весов"
LangString SecSimulatorText ${LANG_ENGLISH} \
  "tarvonix-sim.exe, a simulated scale for trying a set-up without a scale on the desk."
LangString SecSimulatorText ${LANG_RUSSIAN} \
  "tarvonix-sim.exe — имитатор весов, чтобы проверить настройку без настоящих весов."
LangString GrantFailed ${LANG_ENGLISH} \
  "Write access for the Users group could not be set (icacls: $0). Give it to the folder $INSTDIR by hand."
LangString GrantFailed ${LANG_RUSSIAN} \
  "Не удалось дать группе «Пользователи» право записи (icacls: $0). Дайте его папке $INSTDIR вручную."
LangString FilesKept ${LANG_ENGLISH} \
  "The folder $INSTDIR is kept: it holds the working files (logs, settings, received files)."
LangString FilesKept ${LANG_RUSSIAN} \
  "Папка $INSTDIR оставлена: в ней рабочие файлы (журналы, настройки, полученные файлы)."

; Runs icacls with the given arguments; a missing or failing icacls is told in the log and the
; installation goes on.
!macro Icacls arguments
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" ${arguments}'
  Pop $0
  ${If} $0 != 0
    DetailPrint "$(GrantFailed)"
  ${EndIf}
!macroend

Section "!$(SecProgramName)" SecProgram
  SectionIn RO
  SetShellVarContext all

  SetOutPath "$INSTDIR"
  File "${STAGE}\tarvonix.exe"
  File "${STAGE}\Qt6Core.dll"
  File "${STAGE}\Qt6Gui.dll"
  File "${STAGE}\Qt6Widgets.dll"
  File "${STAGE}\Qt6Network.dll"
  File "${STAGE}\Qt6SerialPort.dll"
  ; ICU only for a Qt built with it.
  !if /FileExists "${STAGE}\icuuc*.dll"
    File "${STAGE}\icu*.dll"
  !endif
  File "${STAGE}\libstdc++-6.dll"
  File "${STAGE}\libgcc_s_seh-1.dll"
  File "${STAGE}\libwinpthread-1.dll"
  File "${STAGE}\copyright.txt"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\platforms"
  File "${STAGE}\platforms\qwindows.dll"
  ; Examples apart from the working folder: a run would take a products.csv there for its own.
  SetOutPath "$INSTDIR\examples"
  File "${STAGE}\examples\products.csv"
  File "${STAGE}\examples\messages.csv"
  SetOutPath "$INSTDIR\docs"
  File "${STAGE}\docs\report.schema.json"

  ; The program keeps its logs, settings and received files in its own folder, and every user of
  ; this computer runs it: the Users group may change what is in the folder...
  !insertmacro Icacls '"$INSTDIR" /grant ${USERS_SID}:(OI)(CI)M'
  ; ...but not the program itself, which an administrator runs as well.
  !insertmacro Icacls '"$INSTDIR\*.exe" "$INSTDIR\*.dll" /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F ${USERS_SID}:RX'
  !insertmacro Icacls '"$INSTDIR\platforms" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F ${USERS_SID}:(OI)(CI)RX /T'

  ; Started from the menu, the program works in its own folder.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tarvonix.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\tarvonix.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
SectionEnd

Section /o "$(SecSimulatorName)" SecSimulator
  SetOutPath "$INSTDIR"
  File "${STAGE}\tarvonix-sim.exe"
  !insertmacro Icacls '"$INSTDIR\tarvonix-sim.exe" /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F ${USERS_SID}:RX'
SectionEnd

Section "-Finish"
  ; A simulator left out this time goes, rather than stay behind at an older version.
  ${IfNot} ${SectionIsSelected} ${SecSimulator}
    Delete "$INSTDIR\tarvonix-sim.exe"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K /G=1" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" EstimatedSize "$0"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(SecProgramText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecSimulator} "$(SecSimulatorText)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  !insertmacro MUI_LANGDLL_DISPLAY
  ; The simulator is for trying things out, so it is left out unless asked for: by /SIMULATOR,
  ; or by being there from the last installation.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SIMULATOR" $1
  ${IfNot} ${Errors}
  ${OrIf} ${FileExists} "$INSTDIR\tarvonix-sim.exe"
    !insertmacro SelectSection ${SecSimulator}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  Delete "$INSTDIR\tarvonix.exe"
  Delete "$INSTDIR\tarvonix-sim.exe"
  Delete "$INSTDIR\Qt6Core.dll"
  Delete "$INSTDIR\Qt6Gui.dll"
  Delete "$INSTDIR\Qt6Widgets.dll"
  Delete "$INSTDIR\Qt6Network.dll"
  Delete "$INSTDIR\Qt6SerialPort.dll"
  Delete "$INSTDIR\icu*.dll"
  Delete "$INSTDIR\libstdc++-6.dll"
  Delete "$INSTDIR\libgcc_s_seh-1.dll"
  Delete "$INSTDIR\libwinpthread-1.dll"
  Delete "$INSTDIR\copyright.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\platforms\qwindows.dll"
  Delete "$INSTDIR\examples\products.csv"
  Delete "$INSTDIR\examples\messages.csv"
  Delete "$INSTDIR\docs\report.schema.json"
  Delete "$INSTDIR\Uninstall.exe"
  ; Folders only when empty: what the runs left stays.
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\examples"
  RMDir "$INSTDIR\docs"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "$(FilesKept)"
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
SectionEnd
