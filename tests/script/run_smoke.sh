#!/bin/sh
# Registers one service-object library with regsvr32 and runs the script-host client against it.
# Usage: run_smoke.sh <folder of the library> <library file> <printer ProgID> <drawer ProgID>
here=$(cd "$(dirname "$0")" && pwd)
run="$here/../../cmake/wine-run.sh"
windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }
"$run" regsvr32 /s "$(windows_path "$1/$2")" || { echo "regsvr32 $2 failed"; exit 1; }
exec "$run" cscript //nologo "$(windows_path "$here/service_object_smoke.js")" "$3" "$4"
