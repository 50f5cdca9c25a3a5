#!/bin/sh
# The part of run-i386-smoke.sh that runs inside the i386 root (32-bit Wine, emulated where the
# kernel runs no 32-bit code, so every Wine process costs seconds: as few as possible).
#   in-root.sh PTY "LIBRARY..." DRIVER [gtest options]
# Libraries and the driver are Windows paths; WINEPREFIX, the simulator's address and the
# sample list (I386_SAMPLE_REGS, ';'-separated) come in the environment.
pty=$1; libs=$2; driver=$3; shift 3
wine=/usr/lib/wine/wine
ln -sf "$pty" /tmp/escpos-printer || exit 1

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
$wine "$driver" "$@" </dev/null
