#!/bin/sh
# Creates the build tree's private Wine prefix on first use (once, even when tests run in parallel),
# with no Mono or Gecko prompt and no crash dialog.
set -u
prefix=$1
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEARCH=win64
unset DISPLAY
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/.dorvnet-ready" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
        # Crashes end the program with a failure status instead of waiting on a debugger.
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1
        wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.dorvnet-ready"
    fi
) 9>"$prefix.lock"
# The settings folder, which the host application's installation makes in the machine-wide data
# folder: the component stores the next serial number there and says so when it cannot.
mkdir -p "$prefix/drive_c/ProgramData/TARQ/Tarq EBanking"
