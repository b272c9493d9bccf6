; The per-user installer of Gavelo, made by make_installer.sh with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=<x.y.z> -DSTAGE=<installed tree> -DFILES=<lists folder>
;            -DSIZE_KB=<size> -DICON=<gavelo.ico> -DOUTFILE=<setup.exe> installer.nsi
; It installs for the user who runs it, without administrator rights: into
; %LOCALAPPDATA%\Programs\Gavelo, with a Start-menu shortcut, the .gvb association under the user's
; own classes and an entry in the user's list of installed programs. /S installs or uninstalls
; without a question. Installing over an earlier version replaces it where it is.
Unicode true
Target amd64-unicode
ManifestDPIAware true
ManifestSupportedOS Win10
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Gavelo"
!define PUBLISHER "Gavelo Project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gavelo"
!define CLASSES "Software\Classes"
!define SHCNE_ASSOCCHANGED 0x08000000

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

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "落札品の記録プログラム Gavelo ${VERSION} をインストールします。$\r$\n$\r$\nあなたのユーザーだけにインストールされ、管理者権限は要りません。以前のバージョンが入っているときは、その場所で新しいバージョンに置き換えます。作ったデータベースと設定はそのまま残ります。"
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

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Gavelo"
    ; The earlier version's own uninstaller takes its files away first (in place, so that it is
    ; done before the new files come); registers and settings are no files of the program.
    IfFileExists "$INSTDIR\uninstall.exe" 0 fresh
        DetailPrint "以前のバージョンを置き換えています…"
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
        Delete "$INSTDIR\uninstall.exe"
    fresh:

    !include "${FILES}/install.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\gavelo.exe" "" "$INSTDIR\gavelo.exe" 0

    ; The .gvb file type, as the program's own help menu command writes it.
    WriteRegStr HKCU "${CLASSES}\.gvb" "" "gvbfile"
    WriteRegStr HKCU "${CLASSES}\gvbfile" "" "Gavelo DB ファイル"
    WriteRegStr HKCU "${CLASSES}\gvbfile\DefaultIcon" "" '"$INSTDIR\gavelo.exe",0'
    WriteRegStr HKCU "${CLASSES}\gvbfile\Shell\Open\Command" "" '"$INSTDIR\gavelo.exe" "%1"'
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\gavelo.exe",0'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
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
        System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
    associationDone:

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    ; Only the files the installer put there: anything else in the folder is the user's.
    !include "${FILES}/uninstall.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
