#!/bin/sh
# The part of run-i386-smoke.sh that runs inside the i386 root (32-bit Wine, emulated where the
# kernel runs no 32-bit code, so every Wine process costs seconds: as few as possible).
#   in-root.sh "LIBRARY..." DRIVER [gtest options]
# Libraries and the driver are Windows paths; WINEPREFIX, the printers (I386_SIM_<LINK>,
# I386_PTY_<LINK>; for USB the bridge program I386_USB_BRIDGE and the printer's link
# I386_USB_LINK) and the sample list (I386_SAMPLE_REGS, ';'-separated) come in the environment.
libs=$1; driver=$2; shift 2
wine=/usr/lib/wine/wine
# The prefix maps COM1, COM2 and LPT1 to these (scripts/i386-root).
[ -n "${I386_PTY_COM:-}" ] && { ln -sf "$I386_PTY_COM" /tmp/escpos-printer || exit 1; }
[ -n "${I386_PTY_USB:-}" ] && { ln -sf "$I386_PTY_USB" /tmp/escpos-usb-printer || exit 1; }
[ -n "${I386_PTY_LPT:-}" ] && { ln -sf "$I386_PTY_LPT" /tmp/escpos-lpt-printer || exit 1; }

# One server for the whole run; it and Wine's services end with the namespace.
/usr/lib/wine/wineserver -p || exit 1
script=/tmp/setup.cmd   # /tmp is the run's own
{
  printf '@echo off\r\n'
  for lib in $libs; do
    printf 'regsvr32 /s %s\r\nif errorlevel 1 (echo regsvr32 %s failed& exit 1)\r\n' "$lib" "$lib"
  done
  # One regedit imports every sample, in order.
  regs=$(printf '%s' "$I386_SAMPLE_REGS" | tr ';' ' ')
  printf 'regedit /s %s\r\nif errorlevel 1 (echo regedit failed& exit 1)\r\n' "$regs"
  printf 'exit 0\r\n'
} >"$script"
# One cmd runs the registrations and the imports, as an installer's batch file would.
$wine cmd /c "Z:$(echo "$script" | tr '/' '\\')" </dev/null || { echo "i386-smoke: setup failed"; exit 1; }

# The USB printer: the rig's bridge serves the printer behind COM2 as the device with the serial
# tag 12, and the driver loads the rig's SETUPAPI.DLL beside it, which lists that device.
if [ -n "${I386_USB_LINK:-}" ]; then
  export USB_RIG_LINKS='\\?\usb#vid_0525&pid_a700#sw00000012#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}'
  export USB_RIG_PATHS="$USB_RIG_LINKS"
  bridge_out=/tmp/usb-bridge.out
  ESCPOS_SIM_CONTROL="$I386_SIM_USB" $wine "$I386_USB_BRIDGE" COM2 "$I386_USB_LINK" \
    >"$bridge_out" 2>&1 </dev/null &
  bridge=$!
  ready=""
  for _ in $(seq 1 3000); do
    grep -q '^ready' "$bridge_out" 2>/dev/null && { ready=1; break; }
    kill -0 "$bridge" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$ready" ] || { echo "i386-smoke: the USB bridge did not start: $(cat "$bridge_out")"; exit 1; }
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;setupapi=n,b"
fi
$wine "$driver" "$@" </dev/null
