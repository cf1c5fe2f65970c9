; The Windows setup program of tarvonix, 64-bit, in Russian and English.
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> installer.nsi
;
; STAGE holds the files as they are installed: tarvonix.exe, tarvonix-sim.exe, the DLLs,
; platforms\qwindows.dll, examples\, docs\, copyright.txt and README.txt (Installer.cmake makes
; it). Every file is named here, so the uninstaller removes exactly these and nothing a run left.
;
; Only administrators may change the program's folder: everything in it is run, an
; administrator's runs included. The runs work in a folder of their own that every user may
; change, %ProgramData%\tarvonix, named in WorkingFolder.txt beside the program.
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
; The groups by their SIDs, so the rights are set under every language of Windows.
!define USERS_SID "*S-1-5-32-545"
!define ADMINISTRATORS_SID "*S-1-5-32-544"
!define SYSTEM_SID "*S-1-5-18"
; The working folder, by the known folder ProgramData (SetShellVarContext all first).
!define WORKDIR "$APPDATA\${PRODUCT}"
; Both names of its Start menu entry, so the uninstaller finds it whatever language installed it.
!define WORKDIR_ENTRY_EN "${PRODUCT} — working folder"
!define WORKDIR_ENTRY_RU "${PRODUCT} — рабочая папка"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; A reinstall or an upgrade goes where the last one went; working files an earlier version
; kept there are moved into the working folder.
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
  "The program, its Qt libraries, examples and Start menu entries. Only administrators may change the program's folder; the logs, settings and received files are kept in ${WORKDIR}, which all users may change."
LangString SecProgramText ${LANG_RUSSIAN} \
  "Программа, библиотеки Qt, примеры и ярлыки в меню «Пуск». Папку программы могут изменять только администраторы; журналы, настройки и полученные файлы хранятся в ${WORKDIR}, её могут изменять все пользователи."
LangString SecSimulatorName ${LANG_ENGLISH} "Scale simulator"
LangString SecSimulatorName ${LANG_RUSSIAN} "Имитатор весов"
LangString SecSimulatorText ${LANG_ENGLISH} \
  "tarvonix-sim.exe, a simulated scale for trying a set-up without a scale on the desk."
LangString SecSimulatorText ${LANG_RUSSIAN} \
  "tarvonix-sim.exe — имитатор весов, чтобы проверить настройку без настоящих весов."
LangString WorkingFolderEntry ${LANG_ENGLISH} "${WORKDIR_ENTRY_EN}"
LangString WorkingFolderEntry ${LANG_RUSSIAN} "${WORKDIR_ENTRY_RU}"
LangString GrantFailed ${LANG_ENGLISH} \
  "Write access for the Users group could not be set (icacls: $0). Give it to the folder ${WORKDIR} by hand."
LangString GrantFailed ${LANG_RUSSIAN} \
  "Не удалось дать группе «Пользователи» право записи (icacls: $0). Дайте его папке ${WORKDIR} вручную."
LangString LockFailed ${LANG_ENGLISH} \
  "The rights of the folder $INSTDIR could not be set (icacls: $0). See that only administrators may change it."
LangString LockFailed ${LANG_RUSSIAN} \
  "Не удалось задать права папки $INSTDIR (icacls: $0). Проверьте, что изменять её могут только администраторы."
LangString Moved ${LANG_ENGLISH} "Moved into the working folder ${WORKDIR}: $R0"
LangString Moved ${LANG_RUSSIAN} "Перемещено в рабочую папку ${WORKDIR}: $R0"
LangString NotMoved ${LANG_ENGLISH} \
  "Left in $INSTDIR: $R0 (the working folder ${WORKDIR} already has one of that name)"
LangString NotMoved ${LANG_RUSSIAN} \
  "Оставлено в $INSTDIR: $R0 (в рабочей папке ${WORKDIR} уже есть одноимённый)"
LangString MoveFailed ${LANG_ENGLISH} \
  "Left in $INSTDIR: $R0 (it could not be moved into the working folder ${WORKDIR})"
LangString MoveFailed ${LANG_RUSSIAN} \
  "Оставлено в $INSTDIR: $R0 (не удалось переместить в рабочую папку ${WORKDIR})"
LangString WorkingFolderIsLink ${LANG_ENGLISH} \
  "${WORKDIR} is a link to another place, not a folder: nothing was installed. Remove it and run the setup program again."
LangString WorkingFolderIsLink ${LANG_RUSSIAN} \
  "${WORKDIR} — ссылка на другое место, а не папка: ничего не установлено. Удалите её и запустите программу установки снова."
LangString WorkingFilesKept ${LANG_ENGLISH} \
  "The working files (logs, settings, received files) are kept in ${WORKDIR}."
LangString WorkingFilesKept ${LANG_RUSSIAN} \
  "Рабочие файлы (журналы, настройки, полученные файлы) оставлены в ${WORKDIR}."
LangString FilesKept ${LANG_ENGLISH} \
  "The folder $INSTDIR is kept: it holds files that were not installed."
LangString FilesKept ${LANG_RUSSIAN} \
  "Папка $INSTDIR оставлена: в ней есть файлы, которые не устанавливались."

; Runs icacls with the given arguments; a missing or failing icacls is told in the log (by the
; LangString `failed`) and the installation goes on.
!macro Icacls arguments failed
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" ${arguments}'
  Pop $0
  ${If} $0 != 0
    DetailPrint "$(${failed})"
  ${EndIf}
!macroend

; Whether $R0, the name of an entry of $INSTDIR, is one of the program's own ("1" in $R1, else
; ""). Any other entry is a working file an earlier version kept there, or was left there by
; someone: it goes to the working folder, where nothing is loaded from.
!macro ProgramEntry name
  ${If} $R0 == "${name}"
    StrCpy $R1 1
  ${EndIf}
!macroend
Function IsProgramEntry
  StrCpy $R1 ""
  !insertmacro ProgramEntry "."
  !insertmacro ProgramEntry ".."
  !insertmacro ProgramEntry "tarvonix.exe"
  !insertmacro ProgramEntry "tarvonix-sim.exe"
  !insertmacro ProgramEntry "Uninstall.exe"
  !insertmacro ProgramEntry "Qt6Core.dll"
  !insertmacro ProgramEntry "Qt6Gui.dll"
  !insertmacro ProgramEntry "Qt6Widgets.dll"
  !insertmacro ProgramEntry "Qt6Network.dll"
  !insertmacro ProgramEntry "Qt6SerialPort.dll"
  !insertmacro ProgramEntry "libstdc++-6.dll"
  !insertmacro ProgramEntry "libgcc_s_seh-1.dll"
  !insertmacro ProgramEntry "libwinpthread-1.dll"
  !insertmacro ProgramEntry "copyright.txt"
  !insertmacro ProgramEntry "README.txt"
  !insertmacro ProgramEntry "WorkingFolder.txt"
  !insertmacro ProgramEntry "platforms"
  !insertmacro ProgramEntry "examples"
  !insertmacro ProgramEntry "docs"
  ; ICU's DLLs carry its version in their names.
  StrCpy $R2 $R0 3
  StrCpy $R3 $R0 "" -4
  ${If} $R2 == "icu"
  ${AndIf} $R3 == ".dll"
    StrCpy $R1 1
  ${EndIf}
FunctionEnd

; An earlier version kept its working files in $INSTDIR: every entry there that is not the
; program's moves into the working folder, unless one of that name is there already.
Function MoveWorkingFiles
  FindFirst $R9 $R0 "$INSTDIR\*"
  ${DoWhile} $R0 != ""
    Call IsProgramEntry
    ${If} $R1 == ""
      ${If} ${FileExists} "${WORKDIR}\$R0"
        DetailPrint "$(NotMoved)"
      ${Else}
        ; Renamed, never copied: a link an earlier user left moves as itself, and nothing is
        ; read through it. (A folder on another drive, or a file in use, stays, and is named.)
        ClearErrors
        Rename "$INSTDIR\$R0" "${WORKDIR}\$R0"
        ${If} ${Errors}
          DetailPrint "$(MoveFailed)"
        ${Else}
          DetailPrint "$(Moved)"
        ${EndIf}
      ${EndIf}
    ${EndIf}
    FindNext $R9 $R0
  ${Loop}
  FindClose $R9
FunctionEnd

Section "!$(SecProgramName)" SecProgram
  SectionIn RO
  SetShellVarContext all

  ; The working folder: every user of this computer runs the program, and the runs keep their
  ; logs, settings and received files there. Users may make folders in ProgramData, so one made
  ; before as a link elsewhere would have the rights and the moved files go there: refused.
  System::Call 'kernel32::GetFileAttributesW(w "${WORKDIR}") i .r0'
  ${If} $0 != -1
    IntOp $1 $0 & 0x400
    ${If} $1 != 0
      MessageBox MB_ICONSTOP "$(WorkingFolderIsLink)" /SD IDOK
      Abort "$(WorkingFolderIsLink)"
    ${EndIf}
  ${EndIf}
  CreateDirectory "${WORKDIR}"
  !insertmacro Icacls '"${WORKDIR}" /grant ${USERS_SID}:(OI)(CI)M' GrantFailed
  ${If} ${FileExists} "$INSTDIR\*.*"
    Call MoveWorkingFiles
  ${EndIf}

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

  ; Where the program works when no --dir is given; beside it, so only administrators change it.
  FileOpen $0 "$INSTDIR\WorkingFolder.txt" w
  FileWriteUTF16LE /BOM $0 "${WORKDIR}$\r$\n"
  FileClose $0

  ; Started from the menu, the program starts in its own folder, which no user can change; it
  ; finds the working folder by WorkingFolder.txt.
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tarvonix.exe"
  CreateShortcut "$SMPROGRAMS\$(WorkingFolderEntry).lnk" "${WORKDIR}"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; Only administrators change the program's folder, the uninstaller included. An earlier version
  ; granted the Users group the right to change it: the reset takes every right given here back
  ; to those the folder inherits. In Program Files these are already that; elsewhere (C:\ lets
  ; every signed-in user change what is made in it) the folder is given the same explicitly.
  !insertmacro Icacls '"$INSTDIR" /reset /T /C' LockFailed
  StrLen $1 "$PROGRAMFILES64\"
  StrCpy $2 "$INSTDIR" $1
  ${If} $2 != "$PROGRAMFILES64\"
    !insertmacro Icacls '"$INSTDIR" /inheritance:r /grant:r ${SYSTEM_SID}:(OI)(CI)F ${ADMINISTRATORS_SID}:(OI)(CI)F ${USERS_SID}:(OI)(CI)RX' LockFailed
  ${EndIf}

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
  ; It takes the rights of the folder, as every file of the program does.
  File "${STAGE}\tarvonix-sim.exe"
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
  ; $APPDATA is ProgramData from here on, the page texts that name the working folder included.
  SetShellVarContext all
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
  Delete "$SMPROGRAMS\${WORKDIR_ENTRY_EN}.lnk"
  Delete "$SMPROGRAMS\${WORKDIR_ENTRY_RU}.lnk"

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
  Delete "$INSTDIR\WorkingFolder.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Folders only when empty: nothing that was not installed is removed. The working folder is
  ; never touched: the files of the runs stay.
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\examples"
  RMDir "$INSTDIR\docs"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "$(FilesKept)"
  ${EndIf}
  ${If} ${FileExists} "${WORKDIR}\*.*"
    DetailPrint "$(WorkingFilesKept)"
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${PRODUCT_KEY}"
SectionEnd
