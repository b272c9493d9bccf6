; The per-user installer of Gavelo, made by make_installer.sh with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=<x.y.z> -DFILES=<lists folder> -DSIZE_KB=<size>
;            -DICON=<gavelo.ico> -DHOMEPAGE=<web site> -DOUTFILE=<setup.exe> [-DSIGN=<sign.sh>]
;            installer.nsi
; It installs for the user who runs it, without administrator rights: into
; %LOCALAPPDATA%\Programs\Gavelo, with a Start-menu shortcut, the .gvb association under the user's
; own classes and an entry in the user's list of installed programs. /S installs or uninstalls
; without a question.
;
; An earlier installation is upgraded where the entry says it is; another folder chosen on the
; folder page (or with /D=) moves it there. Nothing changes while Gavelo runs. The new files are
; unpacked beside the old ones first and then moved into place one by one, each old file kept
; aside until every new one is in; a failure on the way puts the old ones back. So a stop at any
; point leaves a whole installation, with its entry, of the old version or of the new one; a run
; cut off while moving the files is rolled back by the next one.
Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS Win10
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Gavelo"
!define PUBLISHER "Gavelo Project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo"
!define CLASSES "Software\Classes"
!define SHCNE_ASSOCCHANGED 0x08000000
; Held by every running gavelo.exe of the user's session.
!define RUNNING_MUTEX "Local\jp.gavelo.Gavelo.running"
; Folders of the installer's own beside the installed files: the new files before they are moved
; into place, and the old ones they replace until all are in.
!define STAGE_FOLDER "~gavelo-new"
!define BACKUP_FOLDER "~gavelo-old"
!define DONE_FOLDER "~gavelo-done"
; The list of the installed files, which the next version reads to take away the files it no
; longer has.
!define FILE_LIST "installed-files.txt"
; The exit codes of a run that changed nothing.
!define EXIT_RUNNING 3
!define EXIT_FAILED 4

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An earlier installation is upgraded where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "FileDescription" "Gavelo セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

; When the package is signed: the uninstaller as makensis makes it, before it goes into the
; setup (a copy of it stays beside the lists, for checking), and then the setup itself.
!ifdef SIGN
    !uninstfinalize '"${SIGN}" --copy "${FILES}/uninstall.exe" "%1"' = 0
    !finalize '"${SIGN}" "%1"' = 0
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "落札品の記録プログラム Gavelo ${VERSION} をインストールします。$\r$\n$\r$\nインストールはこのユーザーだけのもので、管理者の権限は要りません。以前のバージョンが入っているときは、新しいバージョンに置き換えます。作ったデータベースと設定はそのまま残ります。$\r$\n$\r$\nGavelo を起動しているときは、先に終了してください。"
!define MUI_FINISHPAGE_RUN "$INSTDIR\gavelo.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "README.txt を読む"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Gavelo を削除します。作ったデータベース（.gvb ファイルと画像フォルダー）と設定は削除されません。"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; The program's files, each as a path inside the installation (made by make_installer.sh).
!include "${FILES}/files.nsh"

Var OldDir  ; where the entry says the installed version is; empty when there is none
Var Stage
Var Backup

; Asks until no Gavelo of this user runs (neither one that holds the running mark nor an earlier
; version whose program file in $0 is in use); on キャンセル, and always with /S, ends the installer
; with nothing changed.
!macro WaitUntilClosed un
Function ${un}WaitUntilClosed
    Push $1
    Push $2
    retry:
        StrCpy $2 ""
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r1'
        ${If} $1 P<> 0
            System::Call 'kernel32::CloseHandle(p r1)'
            StrCpy $2 running
        ${EndIf}
        ; A running program's file cannot be opened for writing (an earlier version holds no
        ; mark). Opening it changes nothing.
        ${If} $2 == ""
        ${AndIf} $0 != ""
        ${AndIf} ${FileExists} "$0\gavelo.exe"
            ClearErrors
            FileOpen $1 "$0\gavelo.exe" a
            ${If} ${Errors}
                StrCpy $2 running
            ${Else}
                FileClose $1
            ${EndIf}
        ${EndIf}
        ${If} $2 != ""
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
                "Gavelo が起動しています。$\r$\nGavelo を終了してから「再試行」を押してください。「キャンセル」を押すと、何も変えずに終わります。" \
                /SD IDCANCEL IDRETRY retry
            SetErrorLevel ${EXIT_RUNNING}
            !if "${un}" == "un."
                Call un.RemoveOwnCopy
            !endif
            Quit
        ${EndIf}
    Pop $2
    Pop $1
FunctionEnd
!macroend
!insertmacro WaitUntilClosed ""
!insertmacro WaitUntilClosed "un."

; A folder path without a trailing backslash, for comparing two of them.
!macro TrimFolder var
    StrCpy $R9 ${var} 1 -1
    StrCmp $R9 "\" 0 +2
        StrCpy ${var} ${var} -1
!macroend

Function .onInit
    SetShellVarContext current
    ReadRegStr $OldDir HKCU "${UNINSTALL_KEY}" "InstallLocation"
    !insertmacro TrimFolder $OldDir
    StrCpy $0 $OldDir
    Call WaitUntilClosed
FunctionEnd

Function un.onInit
    SetShellVarContext current
    StrCpy $0 $INSTDIR
    Call un.WaitUntilClosed
FunctionEnd

; The uninstaller runs as a copy of itself in a folder of its own in the user's temporary folder,
; which it cannot delete while it runs; Windows would delete it only at a restart, and only for
; an administrator. A hidden command deletes it a little after this copy has ended.
Function un.RemoveOwnCopy
    StrLen $1 "$TEMP\"
    StrCpy $2 $EXEDIR $1
    StrCpy $3 $EXEDIR 4 $1
    ${If} $2 == "$TEMP\"
    ${AndIf} $3 == "~nsu"
        ExecShell "open" "$SYSDIR\cmd.exe" '/c ping -n 3 127.0.0.1 >nul & rmdir /s /q "$EXEDIR"' SW_HIDE
    ${EndIf}
FunctionEnd

Function un.onGUIEnd
    Call un.RemoveOwnCopy
FunctionEnd

; Ends the installer after a failure that left the earlier installation as it was.
Function Failed
    RMDir /r "$Stage"
    RMDir /r "$Backup"
    MessageBox MB_OK|MB_ICONSTOP "Gavelo をインストールできませんでした。以前のバージョンはそのまま使えます。$\r$\n$0" /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Quit
FunctionEnd

; Moves the new file $R0 into place, the old one (if any) aside first. On failure the old one is
; back and the error flag is set.
Function SwapIn
    ClearErrors
    ${If} ${FileExists} "$INSTDIR\$R0"
        Rename "$INSTDIR\$R0" "$Backup\$R0"
        ${If} ${Errors}
            Return
        ${EndIf}
    ${EndIf}
    Rename "$Stage\$R0" "$INSTDIR\$R0"
    ${If} ${Errors}
        ${If} ${FileExists} "$Backup\$R0"
            Rename "$Backup\$R0" "$INSTDIR\$R0"
        ${EndIf}
        SetErrors
    ${EndIf}
FunctionEnd

; Undoes SwapIn for $R0: the new file goes, the old one comes back.
Function SwapOut
    Delete "$INSTDIR\$R0"
    ${If} ${FileExists} "$Backup\$R0"
        Rename "$Backup\$R0" "$INSTDIR\$R0"
    ${EndIf}
FunctionEnd

; True in $R1 when $R0 is a plain path inside the installation: not empty, not absolute, no "..".
Function IsInside
    StrCpy $R1 0
    StrCmp $R0 "" done
    StrCpy $R2 $R0 1
    StrCmp $R2 "\" done
    StrCmp $R2 "/" done
    StrLen $R3 $R0
    StrCpy $R4 0
    loop:
        IntCmp $R4 $R3 inside 0 inside
        StrCpy $R2 $R0 1 $R4
        StrCmp $R2 ":" done
        StrCpy $R2 $R0 2 $R4
        StrCmp $R2 ".." done
        IntOp $R4 $R4 + 1
        Goto loop
    inside:
        StrCpy $R1 1
    done:
FunctionEnd

; Deletes the files that the list $R5 names inside the folder $R6 (and their folders, once
; empty), except those of this version when $R7 is 1 (they are in place already there).
Function RemoveListedFiles
    ClearErrors
    FileOpen $R8 "$R5" r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $R8 $R0
        ${If} ${Errors}
            ${ExitDo}
        ${EndIf}
        ; Without its line end.
        ${Do}
            StrCpy $R2 $R0 1 -1
            ${If} $R2 == "$\r"
            ${OrIf} $R2 == "$\n"
                StrCpy $R0 $R0 -1
            ${Else}
                ${ExitDo}
            ${EndIf}
        ${Loop}
        Call IsInside
        ${If} $R1 == 1
            StrCpy $R1 0
            ${If} $R7 == 1
                Call IsProgramFile
            ${EndIf}
            ${If} $R1 == 0
                Delete "$R6\$R0"
                ${GetParent} "$R6\$R0" $R2
                ${Do}
                    ${If} $R2 == $R6
                    ${OrIf} $R2 == ""
                        ${ExitDo}
                    ${EndIf}
                    RMDir $R2
                    ${GetParent} $R2 $R2
                ${Loop}
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $R8
FunctionEnd

Section "Gavelo"
    ; The folder page may have named another folder, and Gavelo may have been started meanwhile.
    !insertmacro TrimFolder $INSTDIR
    StrCpy $0 $OldDir
    Call WaitUntilClosed
    StrCpy $0 $INSTDIR
    Call WaitUntilClosed

    StrCpy $Stage "$INSTDIR\${STAGE_FOLDER}"
    StrCpy $Backup "$INSTDIR\${BACKUP_FOLDER}"
    ; A run cut off while moving the files: the old ones come back first.
    ${If} ${FileExists} "$Backup\*.*"
        DetailPrint "前回中断したインストールを元に戻しています…"
        !insertmacro RestoreBackup
        RMDir /r "$Backup"
    ${EndIf}
    RMDir /r "$INSTDIR\${DONE_FOLDER}"
    RMDir /r "$Stage"

    ; The new files, unpacked beside the installation.
    DetailPrint "新しいファイルを展開しています…"
    ClearErrors
    CreateDirectory "$Stage"
    !insertmacro UnpackFiles
    WriteUninstaller "$Stage\uninstall.exe"
    SetOutPath "$INSTDIR"
    ${If} ${Errors}
        StrCpy $0 "ファイルを展開できませんでした（ディスクの空きを確かめてください）。"
        Call Failed
    ${EndIf}

    ; Into place.
    DetailPrint "ファイルを置き換えています…"
    ClearErrors
    !insertmacro MakeFolders "$INSTDIR"
    !insertmacro MakeFolders "$Backup"
    ${If} ${Errors}
        StrCpy $0 "$INSTDIR にフォルダーを作れませんでした。"
        Call Failed
    ${EndIf}
    !insertmacro SwapAll
    ; Every new file is in: the old ones kept aside go, after the files of the old version that
    ; this one no longer has.
    StrCpy $R5 "$Backup\${FILE_LIST}"
    StrCpy $R6 $INSTDIR
    StrCpy $R7 1
    Call RemoveListedFiles
    Rename "$Backup" "$INSTDIR\${DONE_FOLDER}"
    RMDir /r "$INSTDIR\${DONE_FOLDER}"
    RMDir /r "$Stage"

    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\gavelo.exe" "" "$INSTDIR\gavelo.exe" 0

    ; The .gvb file type, as the program's own help menu command writes it, with the document's
    ; own icon; and the program among those offered for .gvb files.
    WriteRegStr HKCU "${CLASSES}\.gvb" "" "gvbfile"
    WriteRegStr HKCU "${CLASSES}\.gvb\OpenWithProgids" "gvbfile" ""
    WriteRegStr HKCU "${CLASSES}\gvbfile" "" "Gavelo DB ファイル"
    WriteRegStr HKCU "${CLASSES}\gvbfile\DefaultIcon" "" '"$INSTDIR\gavelo.exe",1'
    WriteRegStr HKCU "${CLASSES}\gvbfile\Shell\Open\Command" "" '"$INSTDIR\gavelo.exe" "%1"'
    WriteRegStr HKCU "${CLASSES}\Applications\gavelo.exe" "FriendlyAppName" "Gavelo"
    WriteRegStr HKCU "${CLASSES}\Applications\gavelo.exe\SupportedTypes" ".gvb" ""
    WriteRegStr HKCU "${CLASSES}\Applications\gavelo.exe\DefaultIcon" "" '"$INSTDIR\gavelo.exe",0'
    WriteRegStr HKCU "${CLASSES}\Applications\gavelo.exe\Shell\Open\Command" "" '"$INSTDIR\gavelo.exe" "%1"'
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'

    ${GetTime} "" "L" $1 $2 $3 $4 $5 $6 $7
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\gavelo.exe",0'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$3$2$1"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

    ; Moved to another folder: the earlier installation's files go (what its list names, or for
    ; one without a list, this version's files), the user's own stay.
    ${If} $OldDir != ""
    ${AndIf} $OldDir != $INSTDIR
    ${AndIf} ${FileExists} "$OldDir\gavelo.exe"
        DetailPrint "以前の場所 $OldDir から削除しています…"
        ${If} ${FileExists} "$OldDir\${FILE_LIST}"
            StrCpy $R5 "$OldDir\${FILE_LIST}"
            StrCpy $R6 $OldDir
            StrCpy $R7 0
            Call RemoveListedFiles
            Delete "$OldDir\${FILE_LIST}"
        ${Else}
            !insertmacro RemoveFiles "$OldDir"
        ${EndIf}
        RMDir "$OldDir"
    ${EndIf}
SectionEnd

Section "Uninstall"
    ; The association goes only where it still names this installation's program: the user
    ; may have pointed .gvb files at another copy since.
    ReadRegStr $0 HKCU "${CLASSES}\gvbfile\Shell\Open\Command" ""
    StrCmp $0 '"$INSTDIR\gavelo.exe" "%1"' ours
    StrCmp $0 '$INSTDIR\gavelo.exe "%1"' ours associationDone
    ours:
        DeleteRegKey HKCU "${CLASSES}\gvbfile"
        ReadRegStr $1 HKCU "${CLASSES}\.gvb" ""
        StrCmp $1 "gvbfile" 0 +2
            DeleteRegKey HKCU "${CLASSES}\.gvb"
    associationDone:
    ReadRegStr $0 HKCU "${CLASSES}\Applications\gavelo.exe\Shell\Open\Command" ""
    StrCmp $0 '"$INSTDIR\gavelo.exe" "%1"' 0 +2
        DeleteRegKey HKCU "${CLASSES}\Applications\gavelo.exe"
    DeleteRegValue HKCU "${CLASSES}\.gvb\OpenWithProgids" "gvbfile"
    DeleteRegKey /ifempty HKCU "${CLASSES}\.gvb\OpenWithProgids"
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ; Only the files the installer put there: anything else in the folder is the user's.
    RMDir /r "$INSTDIR\${STAGE_FOLDER}"
    RMDir /r "$INSTDIR\${BACKUP_FOLDER}"
    RMDir /r "$INSTDIR\${DONE_FOLDER}"
    !insertmacro RemoveFiles "$INSTDIR"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Without a window there is no end of it to wait for.
    ${If} ${Silent}
        Call un.RemoveOwnCopy
    ${EndIf}
SectionEnd
