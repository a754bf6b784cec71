; The 64-bit Windows installer of the VST3. scripts/package-windows.sh runs makensis with:
;   VERSION     the CMake project's version (shown, and registered as DisplayVersion)
;   VI_VERSION  the same as four numbers, for the setup program's own version resource
;   BUNDLE_DIR  the built "Korrand Dunmo.vst3" folder
;   LICENSE     the licence text shown on the licence page
;   OUT_FILE    the setup program to write

!ifndef VERSION | VI_VERSION | BUNDLE_DIR | LICENSE | OUT_FILE
    !error "run through scripts/package-windows.sh"
!endif

; A 32-bit installer does not start where Windows (or Wine) has no 32-bit layer, and the
; plug-in is 64-bit only anyway.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Korrand Dunmo"
!define PUBLISHER "Korrand"
!define BUNDLE "Korrand Dunmo.vst3"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KorrandDunmo"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
; The bundle goes where every VST3 host looks; this folder only keeps the uninstaller, since
; the shared VST3 folder is no place for a loose program.
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GNU General Public License v3"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs the ${PRODUCT} ${VERSION} VST3 plug-in (64-bit) into the shared VST3 folder, $COMMONFILES64\VST3, where every VST3 host finds it.$\r$\n$\r$\nAn earlier version is replaced. Close your host before you continue."
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed in $COMMONFILES64\VST3.$\r$\n$\r$\nRescan your plug-ins in your host if it does not list ${PRODUCT} by itself."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
    ; An earlier install keeps its uninstaller where it was put, unless /D= says otherwise.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $INSTDIR == "$PROGRAMFILES64\${PRODUCT}"
        StrCpy $INSTDIR $0
    ${EndIf}
FunctionEnd

Section "Install"
    SetRegView 64

    ; Files an older version had and this one has not would otherwise stay in the bundle.
    RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
    SetOutPath "$COMMONFILES64\VST3\${BUNDLE}"
    File /r "${BUNDLE_DIR}/*"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ${GetSize} "$COMMONFILES64\VST3\${BUNDLE}" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    SetRegView 64
    RMDir /r "$COMMONFILES64\VST3\${BUNDLE}"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
