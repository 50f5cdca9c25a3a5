#!/usr/bin/env bash
# Runs the 32-bit smoke suite: the shipped i686 libraries and tool, and the i686 test driver,
# under 32-bit Wine in the i386 root, against simulated printers running natively on this machine.
#   run-i386-smoke.sh CHECKOUT BIN DRIVER [gtest options]
# CHECKOUT is the source tree, BIN the i686 tree's bin folder (the shipped files), DRIVER the
# i386_smoke program (in the suite's own folder, with the USB rig's bridge and SETUPAPI.DLL).
# Each run gets a fresh copy of the root's booted win32 prefix under build/i386/, registers
# the four libraries with the 32-bit regsvr32, imports the sample .reg files of docs/ with
# regedit, then runs the driver once for every library of tests/i386/targets.txt, each on a
# printer of its own link kind.
set -uo pipefail
checkout=$(cd "$1" && pwd); bin=$(cd "$2" && pwd); driver=$3; shift 3
rig_dir=$(cd "$(dirname "$driver")" && pwd)
root=$("$checkout/scripts/i386-root") || { echo "i386-smoke: no i386 root"; exit 1; }
template="$root/opt/escpos/prefix-template"
sim="$checkout/build/host/bin/escpos-sim"
[ -x "$sim" ] || { echo "i386-smoke: $sim not built (make host)"; exit 1; }

work="$checkout/build/i386"
rm -rf "$work"
mkdir -p "$work"
"$checkout/cmake/copy-prefix.sh" "$template" "$work/prefix" || exit 1

simpids=()
cleanup() {
  for pid in "${simpids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One printer per link kind that targets.txt uses. com, usb and lpt: a pseudo-terminal, which
# the run inside links to the prefix's COM1, COM2 (the bridge's side) or LPT1 (/dev/pts is
# shared with the root); tcp: a port of 127.0.0.1 (the root shares this machine's network).
links=$(sed -e 's/#.*//' "$checkout/tests/i386/targets.txt" | awk 'NF >= 2 { print $2 }' | sort -u)
settings=()
win() { printf 'Z:%s' "$1" | tr '/' '\\'; }
for link in $links; do
  case "$link" in
    com|usb|lpt) serve=(--pty "$work/port-$link") ;;
    tcp) serve=(--tcp 127.0.0.1:0) ;;
    *) echo "i386-smoke: no simulated printer for link kind \"$link\" yet"; exit 1 ;;
  esac
  "$sim" "${serve[@]}" --control 127.0.0.1:0 >"$work/sim-$link.out" 2>"$work/sim-$link.err" </dev/null &
  simpids+=($!)
  for _ in $(seq 1 250); do
    grep -qx ready "$work/sim-$link.out" 2>/dev/null && break
    kill -0 "${simpids[-1]}" 2>/dev/null || break
    sleep 0.02
  done
  grep -qx ready "$work/sim-$link.out" ||
    { echo "i386-smoke: escpos-sim ($link) did not start: $(cat "$work/sim-$link.err")"; exit 1; }
  upper=${link^^}
  settings+=(--setenv "I386_SIM_$upper=$(sed -n 's/^control //p' "$work/sim-$link.out")")
  # The device entry's values, as the x86_64 suites take them from the link's rig.
  case "$link" in
    com) port=COM1 ;;
    lpt) port=LPT1 ;;
    usb) port="" ;;
    tcp) port=$(sed -n 's/^tcp //p' "$work/sim-$link.out"); port=${port##*:} ;;
  esac
  values=$(. "$checkout/tests/support/rigs/$link.rig" && printf '%s' "$values")
  settings+=(--setenv "I386_RIG_VALUES_$upper=${values//\{port\}/$port}")
  case "$link" in
    com|lpt|usb) settings+=(--setenv "I386_PTY_$upper=$(readlink "$work/port-$link")") ;;
  esac
  [ "$link" = usb ] && settings+=(--setenv "I386_USB_LINK=$(win "$work/port-usb")"
                                  --setenv "I386_USB_BRIDGE=$(win "$rig_dir/usb_bridge.exe")")
done

samples=""
for f in "$checkout"/docs/samples/*.reg; do samples="$samples${samples:+;}$(win "$f")"; done
libs=""
for f in Serivo Usbivo Netivo Parivo; do libs="$libs $(win "$bin/$f.dll")"; done

"$checkout/scripts/i386-run" --bind "$checkout" --bind "$bin" --bind "$rig_dir" \
  --setenv WINEPREFIX="$work/prefix" --setenv WINEARCH=win32 --setenv WINEDEBUG=-all \
  --setenv "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d" \
  "${settings[@]}" \
  --setenv I386_SMOKE_TARGETS="$(win "$checkout/tests/i386/targets.txt")" \
  --setenv I386_SAMPLE_REGS="$samples" --setenv I386_SHIPPED_BIN="$(win "$bin")" \
  -- /bin/sh "$checkout/tests/i386/in-root.sh" "$libs" \
     "$(win "$rig_dir/$(basename "$driver")")" "$@"
