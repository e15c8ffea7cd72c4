; The Quorvane installer, made by the qv_windows_setup target from the deployment folder:
;   makensis -DVERSION=1.6.0.0 -DDEPLOY=<deploy folder> -DICON=<quorvane.ico> -DOUTFILE=<exe> quorvane.nsi
;
; Per machine (Program Files, for every user; the default when run by an administrator) or per
; user (%LOCALAPPDATA%\Programs, no administrator needed; the default otherwise). On the command
; line /AllUsers or /CurrentUser choose, /S installs silently, /D=<folder> names the folder.
; Optional: a Start-up shortcut, so the program starts with Windows.
;
; The program writes nothing here on install: it starts with its defaults and writes its INI on
; the first save, beside itself when the folder is writable, else in %APPDATA%\Quorvane. The
; uninstaller removes exactly what was installed, and the program's own folders only when empty:
; data the user collected is never deleted.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define APP "Quorvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"

Name "${APP}"
OutFile "${OUTFILE}"
; An administrator is asked to confirm (UAC) and gets the per-machine install; a user without
; those rights installs for himself, without being asked.
RequestExecutionLevel highest
InstallDir "$LOCALAPPDATA\Programs\${APP}"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${APP}"
VIAddVersionKey "FileDescription" "${APP} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${APP}"
VIAddVersionKey "LegalCopyright" "${APP}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quorvane.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"
!insertmacro MUI_LANGUAGE "English"

Var PerMachine

Function .onInit
  SetRegView 64
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $PerMachine 1
  ${Else}
    StrCpy $PerMachine 0
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/CurrentUser" $2
  ${IfNot} ${Errors}
    StrCpy $PerMachine 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    ${If} $0 != "Admin"
      MessageBox MB_ICONSTOP "Installing for all users needs an administrator." /SD IDOK
      Abort
    ${EndIf}
    StrCpy $PerMachine 1
  ${EndIf}
  ; /D= has already set $INSTDIR when given; otherwise the mode's own folder.
  ; (Compared before the switch to all users, which changes what $LOCALAPPDATA names.)
  ${If} $PerMachine == 1
    ${If} $INSTDIR == "$LOCALAPPDATA\Programs\${APP}"
      StrCpy $INSTDIR "$PROGRAMFILES64\${APP}"
    ${EndIf}
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "!${APP}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The deployment folder, as qv_windows_deploy makes it; the uninstaller's list below matches.
  File "${DEPLOY}\quorvane.exe"
  File "${DEPLOY}\Qt6Core.dll"
  File "${DEPLOY}\Qt6Gui.dll"
  File "${DEPLOY}\Qt6Widgets.dll"
  File "${DEPLOY}\libstdc++-6.dll"
  File "${DEPLOY}\libgcc_s_seh-1.dll"
  File "${DEPLOY}\libwinpthread-1.dll"
  SetOutPath "$INSTDIR\platforms"
  File "${DEPLOY}\platforms\qwindows.dll"
  SetOutPath "$INSTDIR\styles"
  File "${DEPLOY}\styles\qwindowsvistastyle.dll"
  SetOutPath "$INSTDIR\translations"
  File "${DEPLOY}\translations\qtbase_it.qm"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\quorvane.exe"

  ${If} $PerMachine == 1
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${APP}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /AllUsers'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /AllUsers /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${Else}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /CurrentUser'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /CurrentUser /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${EndIf}
SectionEnd

Section /o "Start with Windows" SecStartup
  CreateShortcut "$SMSTARTUP\${APP}.lnk" "$INSTDIR\quorvane.exe"
SectionEnd

LangString DESC_Program ${LANG_ITALIAN} "Il programma e le librerie che usa."
LangString DESC_Program ${LANG_ENGLISH} "The program and the libraries it uses."
LangString DESC_Startup ${LANG_ITALIAN} "Avvia Quorvane all'accesso a Windows."
LangString DESC_Startup ${LANG_ENGLISH} "Start Quorvane when you sign in to Windows."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_Program)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartup} $(DESC_Startup)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  SetRegView 64
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    SetShellVarContext all
    StrCpy $PerMachine 1
  ${Else}
    StrCpy $PerMachine 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\quorvane.exe"
  Delete "$INSTDIR\Qt6Core.dll"
  Delete "$INSTDIR\Qt6Gui.dll"
  Delete "$INSTDIR\Qt6Widgets.dll"
  Delete "$INSTDIR\libstdc++-6.dll"
  Delete "$INSTDIR\libgcc_s_seh-1.dll"
  Delete "$INSTDIR\libwinpthread-1.dll"
  Delete "$INSTDIR\platforms\qwindows.dll"
  Delete "$INSTDIR\styles\qwindowsvistastyle.dll"
  Delete "$INSTDIR\translations\qtbase_it.qm"
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR\translations"
  ; The program's default upload folder, made on its first start: only while empty.
  RMDir "$INSTDIR\upload"
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$SMSTARTUP\${APP}.lnk"
  ${If} $PerMachine == 1
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${Else}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  ; Not /r: a folder that still holds the user's INI or data stays, with them.
  RMDir "$INSTDIR"
SectionEnd
