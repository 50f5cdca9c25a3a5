# Sourced: the environment every Wine process of the project runs in. 64-bit Wine only (this kind
# of machine runs no 32-bit Linux code); a fixed locale gives a fixed ANSI code page (1252), unless
# a test names another in WINE_LC_ALL (a Korean locale gives code page 949).
export WINEPREFIX
export WINEARCH=win64
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono/Gecko installers; no debugger, so a crashing test process ends and fails at once.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
export LANG=en_US.UTF-8 LC_ALL="${WINE_LC_ALL:-en_US.UTF-8}"
