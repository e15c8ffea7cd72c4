; The Quorvane installer, made by the qv_windows_setup target from the deployment folder:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.6.0.0 -DDEPLOY=<deploy folder> -DICON=<quorvane.ico> -DOUTFILE=<exe> quorvane.nsi
;
; Per machine (Program Files, for every user; the default when run by an administrator) or per
; user (%LOCALAPPDATA%\Programs, no administrator needed; the default otherwise). On the command
; line /AllUsers or /CurrentUser choose, /S installs silently, /D=<folder> names the folder.
; Optional: a Start-up shortcut, so the program starts with Windows; and, per machine only, the
; collection service "Servizio di raccolta" (/Servizio on the command line ticks it):
; quorvane-service.exe registered with the service manager as "Quorvane", started
; automatically with Windows (recovery: restarted a minute after a crash), serving the INI in
; %ProgramData%\Quorvane, which setup makes. Setup does not start it: it needs that INI first.
; All texts are Italian, as the program's own.
;
; A running Quorvane holds its files open: before touching any, setup and uninstaller end it
; through its own "quorvane.exe --quit" (the request a second start uses, which returns once the
; copy has gone), and stop with a message and exit code 2 when it does not end, leaving the
; installation as it was. The service, when registered, is stopped the same way first, through
; the service manager. An upgrade starts the program and the service again when they ran.
;
; How it was installed (per machine or per user) is recorded beside the uninstaller, in
; uninstall.ini, and the uninstaller follows that record whatever its command line says.
; NSIS's uninstaller normally runs from a copy in the temporary folder and its caller gets 0
; at once; the uninstall entry's commands carry _?=<folder>, with which it waits for that copy
; and its exit code is the real outcome (its own file goes a moment after it has ended).
;
; The program writes nothing here on install: it starts with its defaults and writes its INI on
; the first save, beside itself when the folder is writable, else in %APPDATA%\Quorvane. The
; uninstaller stops and deletes the service before anything else, removes exactly what was
; installed, and the program's own folders only when empty (%ProgramData%\Quorvane too): data
; the user collected is never deleted.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define APP "Quorvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane"
; The program's single-instance mutex.
!define INSTANCE_MUTEX "Quorvane Mutex"
!define SYNCHRONIZE 0x00100000
; The record of the install mode, beside the uninstaller.
!define MODE_FILE "uninstall.ini"
; How long a program's file may stay in use after its process has ended (ms).
!define RELEASE_WAIT 10000
; The collection service, its name with the service manager and how long its stop may take
; (ms): it closes its port, after cancelling a transfer under way.
!define SERVICE "Quorvane"
!define SERVICE_DISPLAY "Quorvane - Servizio di raccolta"
!define SERVICE_STOP_WAIT 30000
!define SC_MANAGER_CONNECT 0x0001
!define SERVICE_QUERY_STATUS 0x0004
!define SERVICE_STOP 0x0020
!define SERVICE_CONTROL_STOP 1
!define SERVICE_STOPPED 1

Name "${APP}"
OutFile "${OUTFILE}"
; An administrator is asked to confirm (UAC) and gets the per-machine install; a user without
; those rights installs for himself, without being asked.
RequestExecutionLevel highest
InstallDir "$LOCALAPPDATA\Programs\${APP}"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${APP}"
VIAddVersionKey "FileDescription" "Installazione di ${APP}"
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

Var PerMachine
; 1 when setup ended a running copy, which it then starts again.
Var WasRunning
; 1 when setup stopped the running service, which it then starts again.
Var ServiceWasRunning

; FailSetup TEXT: says why the setup stops, in a box, or, when silent, on standard error (for
; the script that ran it), and sets exit code 2. The caller then aborts.
!macro FAIL_SETUP_FUNCTION UN
Function ${UN}FailSetup
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  DetailPrint "$0"
  ${If} ${Silent}
    System::Call 'kernel32::GetStdHandle(i -12) p .r1'
    ${If} $1 <> 0
    ${AndIf} $1 <> -1
      StrCpy $0 "$0$\r$\n"
      System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r2'
      System::Alloc $2
      Pop $3
      System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r3, i r2, p 0, p 0)'
      IntOp $2 $2 - 1
      System::Call 'kernel32::WriteFile(p r1, p r3, i r2, *i .r4, p 0)'
      System::Free $3
    ${EndIf}
  ${Else}
    MessageBox MB_ICONSTOP "$0"
  ${EndIf}
  SetErrorLevel 2
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro FAIL_SETUP_FUNCTION ""
!insertmacro FAIL_SETUP_FUNCTION "un."

; EndRunningCopy: when Quorvane runs and its program is in $INSTDIR, ends it with the program's
; own --quit (0: it ended; 1: it had ended meanwhile), then waits until its file is free. Sets
; $WasRunning; on failure pushes the reason and sets the error flag. A copy running from
; another folder holds none of these files and is left alone.
!macro END_RUNNING_COPY_FUNCTION UN
Function ${UN}EndRunningCopy
  StrCpy $WasRunning 0
  ClearErrors
  System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${INSTANCE_MUTEX}") p .r0'
  ${If} $0 = 0
  ${OrIfNot} ${FileExists} "$INSTDIR\quorvane.exe"
    ${If} $0 <> 0
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    ClearErrors
    Return
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r0)'
  DetailPrint "Chiusura di ${APP} in esecuzione"
  ExecWait '"$INSTDIR\quorvane.exe" --quit' $1
  ${If} ${Errors}
    StrCpy $1 "error"
  ${EndIf}
  ${If} $1 == 0
    StrCpy $WasRunning 1
  ${ElseIf} $1 != 1
    Push "${APP} è in esecuzione e non si è chiuso: lo chiuda con Gestione > Uscita e ripeta l'operazione. Nulla è stato modificato."
    SetErrors
    Return
  ${EndIf}
  ; The system lets go of a program's file a moment after its process has ended.
  StrCpy $2 0
  ${Do}
    ClearErrors
    FileOpen $3 "$INSTDIR\quorvane.exe" a
    ${IfNot} ${Errors}
      FileClose $3
      Return
    ${EndIf}
    ${If} $2 >= ${RELEASE_WAIT}
      Push "Il file $INSTDIR\quorvane.exe resta in uso dopo la chiusura di ${APP}. Nulla è stato modificato."
      SetErrors
      Return
    ${EndIf}
    Sleep 100
    IntOp $2 $2 + 100
  ${Loop}
FunctionEnd
!macroend
!insertmacro END_RUNNING_COPY_FUNCTION ""
!insertmacro END_RUNNING_COPY_FUNCTION "un."

; StopService: when the service is registered and not stopped, asks the service manager to stop
; it and waits up to SERVICE_STOP_WAIT for STOPPED (its port closed, its file free). Sets
; $ServiceWasRunning; on failure pushes the reason and sets the error flag. Nothing registered
; (or a per-user install, which never registers one): nothing to do.
!macro STOP_SERVICE_FUNCTION UN
Function ${UN}StopService
  StrCpy $ServiceWasRunning 0
  ClearErrors
  ${If} $PerMachine != 1
    Return
  ${EndIf}
  System::Call 'advapi32::OpenSCManagerW(p 0, p 0, i ${SC_MANAGER_CONNECT}) p .r0'
  ${If} $0 = 0
    Return
  ${EndIf}
  System::Call 'advapi32::OpenServiceW(p r0, w "${SERVICE}", i ${SERVICE_QUERY_STATUS}|${SERVICE_STOP}) p .r1'
  ${If} $1 = 0
    System::Call 'advapi32::CloseServiceHandle(p r0)'
    Return
  ${EndIf}
  ; SERVICE_STATUS: seven DWORDs, the state second.
  System::Call '*(i, i, i, i, i, i, i) p .r2'
  System::Call 'advapi32::QueryServiceStatus(p r1, p r2)'
  System::Call '*$2(i, i .r3)'
  ${If} $3 <> ${SERVICE_STOPPED}
    DetailPrint "Arresto del servizio ${SERVICE}"
    StrCpy $ServiceWasRunning 1
    System::Call 'advapi32::ControlService(p r1, i ${SERVICE_CONTROL_STOP}, p r2)'
    StrCpy $4 0
    ${Do}
      System::Call 'advapi32::QueryServiceStatus(p r1, p r2)'
      System::Call '*$2(i, i .r3)'
      ${If} $3 = ${SERVICE_STOPPED}
        ${Break}
      ${EndIf}
      ${If} $4 >= ${SERVICE_STOP_WAIT}
        Push "Il servizio ${SERVICE} non si è fermato: lo fermi da Servizi e ripeta l'operazione. Nulla è stato modificato."
        SetErrors
        ${Break}
      ${EndIf}
      Sleep 200
      IntOp $4 $4 + 200
    ${Loop}
  ${EndIf}
  System::Free $2
  System::Call 'advapi32::CloseServiceHandle(p r1)'
  System::Call 'advapi32::CloseServiceHandle(p r0)'
FunctionEnd
!macroend
!insertmacro STOP_SERVICE_FUNCTION ""
!insertmacro STOP_SERVICE_FUNCTION "un."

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
      MessageBox MB_ICONSTOP "L'installazione per tutti gli utenti richiede un amministratore." /SD IDOK
      SetErrorLevel 2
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
  Call ChooseServiceSection
FunctionEnd

Section "!${APP}" SecProgram
  SectionIn RO
  ; The service holds its own file open, and the port: stopped before anything else.
  Call StopService
  ${If} ${Errors}
    Call FailSetup
    Abort
  ${EndIf}
  Call EndRunningCopy
  ${If} ${Errors}
    Call RestartService
    Call FailSetup
    Abort
  ${EndIf}
  SetOutPath "$INSTDIR"
  ; The deployment folder, as qv_windows_deploy makes it; the uninstaller's list below matches.
  File "${DEPLOY}\quorvane.exe"
  File "${DEPLOY}\Qt6Core.dll"
  File "${DEPLOY}\Qt6Gui.dll"
  File "${DEPLOY}\Qt6Widgets.dll"
  File "${DEPLOY}\libstdc++-6.dll"
  File "${DEPLOY}\libgcc_s_seh-1.dll"
  File "${DEPLOY}\libwinpthread-1.dll"
  File "${DEPLOY}\libmosquitto.dll"
  File "${DEPLOY}\libssl-3-x64.dll"
  File "${DEPLOY}\libcrypto-3-x64.dll"
  SetOutPath "$INSTDIR\licenses"
  File "${DEPLOY}\licenses\LICENSE-mosquitto.txt"
  File "${DEPLOY}\licenses\edl-v10"
  File "${DEPLOY}\licenses\epl-v20"
  File "${DEPLOY}\licenses\LICENSE-openssl.txt"
  SetOutPath "$INSTDIR\platforms"
  File "${DEPLOY}\platforms\qwindows.dll"
  SetOutPath "$INSTDIR\styles"
  File "${DEPLOY}\styles\qwindowsvistastyle.dll"
  SetOutPath "$INSTDIR\translations"
  File "${DEPLOY}\translations\qtbase_it.qm"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} $PerMachine == 1
    WriteINIStr "$INSTDIR\${MODE_FILE}" "Installazione" "Modo" "AllUsers"
  ${Else}
    WriteINIStr "$INSTDIR\${MODE_FILE}" "Installazione" "Modo" "CurrentUser"
  ${EndIf}

  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\quorvane.exe"

  ${If} $PerMachine == 1
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${APP}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${Else}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvane.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${EndIf}
SectionEnd

Section /o "Avvio con Windows" SecStartup
  CreateShortcut "$SMSTARTUP\${APP}.lnk" "$INSTDIR\quorvane.exe"
SectionEnd

; The collection service, per machine only (ChooseServiceSection): the executable, its folder
; in %ProgramData% (here $APPDATA, all users), and its registration; an upgrade keeps the
; registration that exists.
Section /o "Servizio di raccolta" SecService
  SetOutPath "$INSTDIR"
  File "${DEPLOY}\quorvane-service.exe"
  CreateDirectory "$APPDATA\${APP}"
  WriteINIStr "$INSTDIR\${MODE_FILE}" "Installazione" "Servizio" "1"
  nsExec::ExecToLog '"$SYSDIR\sc.exe" query "${SERVICE}"'
  Pop $0
  ${If} $0 == 0
    Return
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\sc.exe" create "${SERVICE}" binPath= "\"$INSTDIR\quorvane-service.exe\"" start= auto DisplayName= "${SERVICE_DISPLAY}"'
  Pop $0
  ${If} $0 != 0
    Push "Il servizio ${SERVICE} non è stato registrato (sc create: $0)."
    Call FailSetup
    Abort
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\sc.exe" description "${SERVICE}" "Raccoglie i dati del terminale KR418 senza che nessuno acceda a Windows. Impostazioni: $APPDATA\${APP}\quorvane.INI"'
  Pop $0
  ; Restarted a minute after a crash (a stop it reports itself, as with no INI, is left alone).
  nsExec::ExecToLog '"$SYSDIR\sc.exe" failure "${SERVICE}" reset= 86400 actions= restart/60000/restart/60000//'
  Pop $0
SectionEnd

; After an upgrade the program and the service run again if they ran before.
Section "-Restart"
  ${If} $WasRunning == 1
    Exec '"$INSTDIR\quorvane.exe"'
  ${EndIf}
  Call RestartService
SectionEnd

; RestartService: starts the service again when StopService stopped it.
!macro RESTART_SERVICE_FUNCTION UN
Function ${UN}RestartService
  ${If} $ServiceWasRunning == 1
    nsExec::ExecToLog '"$SYSDIR\sc.exe" start "${SERVICE}"'
    Pop $0
  ${EndIf}
FunctionEnd
!macroend
!insertmacro RESTART_SERVICE_FUNCTION ""
!insertmacro RESTART_SERVICE_FUNCTION "un."

; Called by .onInit once the mode is known: the service exists per machine only; /Servizio
; ticks it, and so does an earlier install of it in the same folder, so that an upgrade keeps it.
Function ChooseServiceSection
  ${If} $PerMachine != 1
    SectionSetFlags ${SecService} ${SF_RO}
    ClearErrors
    ${GetOptions} $1 "/Servizio" $2
    ${IfNot} ${Errors}
      MessageBox MB_ICONSTOP "Il servizio di raccolta richiede l'installazione per tutti gli utenti." /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
    Return
  ${EndIf}
  ReadINIStr $2 "$INSTDIR\${MODE_FILE}" "Installazione" "Servizio"
  ClearErrors
  ${GetOptions} $1 "/Servizio" $3
  ${IfNot} ${Errors}
  ${OrIf} $2 == 1
    SectionSetFlags ${SecService} ${SF_SELECTED}
  ${EndIf}
  ClearErrors
FunctionEnd

LangString DESC_Program ${LANG_ITALIAN} "Il programma e le librerie che usa."
LangString DESC_Startup ${LANG_ITALIAN} "Avvia Quorvane all'accesso a Windows."
LangString DESC_Service ${LANG_ITALIAN} "Servizio di Windows che raccoglie i dati del KR418 anche senza accesso di un utente, con le impostazioni di %ProgramData%\Quorvane\quorvane.INI. Solo per l'installazione per tutti gli utenti."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_Program)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartup} $(DESC_Startup)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecService} $(DESC_Service)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Run in place (_?=) from its own folder, the uninstaller could not delete its own file: it
; runs a copy of itself from a temporary folder instead, waits for it and ends with its exit
; code. After a complete uninstall that copy runs once more, with /Cleanup, to remove this file
; and the folder once this process has ended. The record made at install time decides the
; mode; an installation made before there was one follows /AllUsers as it did then.
Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/Cleanup" $R1
  ; Only the copy cleans up: the uninstaller in the folder must never remove itself so.
  ${IfNot} ${Errors}
  ${AndIf} $EXEDIR != $INSTDIR
    StrCpy $R1 0
    ${Do}
      Delete "$INSTDIR\uninstall.exe"
      ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
      ${OrIf} $R1 >= ${RELEASE_WAIT}
        ${Break}
      ${EndIf}
      Sleep 100
      IntOp $R1 $R1 + 100
    ${Loop}
    RMDir "$INSTDIR"
    Delete /REBOOTOK "$EXEPATH"
    RMDir /REBOOTOK "$EXEDIR"
    SetRebootFlag false
    Quit
  ${EndIf}
  ${If} $EXEDIR == $INSTDIR
    GetTempFileName $R2
    Delete $R2
    CreateDirectory $R2
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" "$R2\uninstall.exe"
    ${IfNot} ${Errors}
      ExecWait '"$R2\uninstall.exe" $R0 _?=$INSTDIR' $R3
      ${If} ${Errors}
        StrCpy $R3 2
      ${EndIf}
      ${If} $R3 = 0
        Exec '"$R2\uninstall.exe" /Cleanup _?=$INSTDIR'
      ${Else}
        Delete "$R2\uninstall.exe"
        RMDir "$R2"
      ${EndIf}
      SetErrorLevel $R3
      Quit
    ${EndIf}
  ${EndIf}
  SetRegView 64
  StrCpy $PerMachine 0
  ClearErrors
  ReadINIStr $0 "$INSTDIR\${MODE_FILE}" "Installazione" "Modo"
  ${If} ${Errors}
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $1
    ${IfNot} ${Errors}
      StrCpy $PerMachine 1
    ${EndIf}
  ${ElseIf} $0 == "AllUsers"
    StrCpy $PerMachine 1
  ${EndIf}
  ${If} $PerMachine == 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      MessageBox MB_ICONSTOP "La disinstallazione per tutti gli utenti richiede un amministratore." /SD IDOK
      SetErrorLevel 2
      Abort
    ${EndIf}
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The service first: stopped (its port closed) before anything else, deleted before its file.
  StrCpy $R5 0
  ${If} $PerMachine == 1
    ReadINIStr $R5 "$INSTDIR\${MODE_FILE}" "Installazione" "Servizio"
  ${EndIf}
  ${If} $R5 == 1
    Call un.StopService
    ${If} ${Errors}
      Call un.FailSetup
      Abort
    ${EndIf}
  ${EndIf}
  Call un.EndRunningCopy
  ${If} ${Errors}
    Call un.RestartService
    Call un.FailSetup
    Abort
  ${EndIf}
  ${If} $R5 == 1
    nsExec::ExecToLog '"$SYSDIR\sc.exe" delete "${SERVICE}"'
    Pop $0
    ${If} $0 != 0
      Call un.RestartService
      Push "Il servizio ${SERVICE} non è stato rimosso (sc delete: $0). Nulla è stato modificato."
      Call un.FailSetup
      Abort
    ${EndIf}
  ${EndIf}
  Delete "$INSTDIR\quorvane.exe"
  Delete "$INSTDIR\quorvane-service.exe"
  Delete "$INSTDIR\Qt6Core.dll"
  Delete "$INSTDIR\Qt6Gui.dll"
  Delete "$INSTDIR\Qt6Widgets.dll"
  Delete "$INSTDIR\libstdc++-6.dll"
  Delete "$INSTDIR\libgcc_s_seh-1.dll"
  Delete "$INSTDIR\libwinpthread-1.dll"
  Delete "$INSTDIR\libmosquitto.dll"
  Delete "$INSTDIR\libssl-3-x64.dll"
  Delete "$INSTDIR\libcrypto-3-x64.dll"
  Delete "$INSTDIR\licenses\LICENSE-mosquitto.txt"
  Delete "$INSTDIR\licenses\edl-v10"
  Delete "$INSTDIR\licenses\epl-v20"
  Delete "$INSTDIR\licenses\LICENSE-openssl.txt"
  Delete "$INSTDIR\platforms\qwindows.dll"
  Delete "$INSTDIR\styles\qwindowsvistastyle.dll"
  Delete "$INSTDIR\translations\qtbase_it.qm"
  RMDir "$INSTDIR\licenses"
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
  Delete "$INSTDIR\${MODE_FILE}"
  Delete "$INSTDIR\uninstall.exe"
  ; Not /r: a folder that still holds the user's INI or data stays, with them.
  RMDir "$INSTDIR"
  ${If} $PerMachine == 1
    RMDir "$APPDATA\${APP}"
  ${EndIf}
SectionEnd
