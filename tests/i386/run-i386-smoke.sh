#!/usr/bin/env bash
# Runs the 32-bit smoke suite: the shipped i686 libraries and the i686 test driver under 32-bit
# Wine in the i386 root, against the simulated printer running natively on this machine.
#   run-i386-smoke.sh CHECKOUT BIN DRIVER [gtest options]
# CHECKOUT is the source tree, BIN the i686 tree's bin folder, DRIVER the i386_smoke program.
# Each run gets a fresh copy of the root's booted win32 prefix under build/i386/, registers
# the four libraries with the 32-bit regsvr32, imports the sample .reg files of docs/ with
# regedit, then runs the driver once for every library of tests/i386/targets.txt.
set -uo pipefail
checkout=$(cd "$1" && pwd); bin=$(cd "$2" && pwd); driver=$3; shift 3
root=$("$checkout/scripts/i386-root") || { echo "i386-smoke: no i386 root"; exit 1; }
template="$root/opt/escpos/prefix-template"
sim="$checkout/build/host/bin/escpos-sim"
[ -x "$sim" ] || { echo "i386-smoke: $sim not built (make host)"; exit 1; }

work="$checkout/build/i386"
rm -rf "$work"
mkdir -p "$work"
"$checkout/cmake/copy-prefix.sh" "$template" "$work/prefix" || exit 1

simpid=""
cleanup() {
  if [ -n "$simpid" ]; then kill "$simpid" 2>/dev/null; wait "$simpid" 2>/dev/null; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Every link kind that targets.txt uses gets its printer here.
links=$(sed -e 's/#.*//' "$checkout/tests/i386/targets.txt" | awk 'NF >= 2 { print $2 }' | sort -u)
for link in $links; do
  case "$link" in
    com) ;;
    *) echo "i386-smoke: no simulated printer for link kind \"$link\" yet"; exit 1 ;;
  esac
done

# The printer on a pseudo-terminal; /dev/pts is shared with the root, and the prefix maps COM1
# to /tmp/escpos-printer, which the run inside links to the terminal.
"$sim" --pty "$work/port" --control 127.0.0.1:0 >"$work/sim.out" 2>"$work/sim.err" </dev/null &
simpid=$!
for _ in $(seq 1 250); do
  grep -qx ready "$work/sim.out" 2>/dev/null && break
  kill -0 "$simpid" 2>/dev/null || break
  sleep 0.02
done
grep -qx ready "$work/sim.out" || { echo "i386-smoke: escpos-sim did not start: $(cat "$work/sim.err")"; exit 1; }
control=$(sed -n 's/^control //p' "$work/sim.out")
pty=$(readlink "$work/port")

win() { printf 'Z:%s' "$1" | tr '/' '\\'; }
samples=""
for f in "$checkout"/docs/samples/*.reg; do samples="$samples${samples:+;}$(win "$f")"; done
libs=""
for f in Serivo Usbivo Netivo Parivo; do libs="$libs $(win "$bin/$f.dll")"; done

# The serial rig's device-entry values, as the x86_64 suites take them.
values=$(. "$checkout/tests/support/rigs/com.rig" && printf '%s' "$values")

"$checkout/scripts/i386-run" --bind "$checkout" --bind "$bin" \
  --setenv WINEPREFIX="$work/prefix" --setenv WINEARCH=win32 --setenv WINEDEBUG=-all \
  --setenv "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d" \
  --setenv ESCPOS_SIM_CONTROL="$control" --setenv ESCPOS_SIM_PORT=COM1 --setenv ESCPOS_SIM_COM=1 \
  --setenv ESCPOS_RIG_TRANSPORT=com --setenv ESCPOS_RIG_VALUES="$values" \
  --setenv I386_SMOKE_TARGETS="$(win "$checkout/tests/i386/targets.txt")" \
  --setenv I386_SAMPLE_REGS="$samples" \
  -- /bin/sh "$checkout/tests/i386/in-root.sh" "$pty" "$libs" \
     "$(win "$(cd "$(dirname "$driver")" && pwd)/$(basename "$driver")")" "$@"
