#!/usr/bin/env bash
# Runs a command with a simulated ESC/POS printer on a Wine COM port, then stops the printer.
#
#   sim/run-with-sim.sh [--com N|auto] [--tcp] [--sim PATH] [--shim PATH|none]
#                       [escpos-sim options] -- command [args...]
#
# --tcp: the printer listens on TCP 127.0.0.1 at a free port instead, and the command gets
# ESCPOS_SIM_TCP (HOST:PORT) in place of the COM port variables.
# Starts escpos-sim on a pseudo-terminal, links $WINEPREFIX/dosdevices/comN to it (auto: the
# first free number from 20 up, claimed atomically so parallel runs never share a port), and
# runs the command with:
#   ESCPOS_SIM_CONTROL  HOST:PORT of the control channel (SimControl connects to it)
#   ESCPOS_SIM_COM      N, and ESCPOS_SIM_PORT "COMN"
#   ESCPOS_SIM_PTY      the pseudo-terminal slave
#   MODEM_STATE_FILE    the file the simulator keeps the CTS/DSR lines in
#   LD_PRELOAD          the modem-line shim (so GetCommModemStatus works on the pty)
# Any other option before "--" goes to escpos-sim (e.g. --model impact, --baud 9600,
# --transcript FILE). The command's exit status is returned; 125 when the printer did not start.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
: "${WINEPREFIX:=$root/build/wine/prefix}"
export WINEPREFIX
sim="$root/build/host/bin/escpos-sim"
shim="$root/build/host/bin/modemshim.so"
com=auto
tcp=""
simargs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --) shift; break ;;
    --com) com=$2; shift 2 ;;
    --tcp) tcp=1; shift ;;
    --sim) sim=$2; shift 2 ;;
    --shim) shim=$2; shift 2 ;;
    --*) simargs+=("$1" "$2"); shift 2 ;;
    *) echo "run-with-sim: unexpected $1 (the command follows --)" >&2; exit 125 ;;
  esac
done
[ $# -gt 0 ] || { echo "run-with-sim: no command given" >&2; exit 125; }
[ -x "$sim" ] || { echo "run-with-sim: $sim not built" >&2; exit 125; }
dos="$WINEPREFIX/dosdevices"
[ -d "$dos" ] || { echo "run-with-sim: no $dos" >&2; exit 125; }

work=$(mktemp -d "${TMPDIR:-/tmp}/escpos-sim.$$.XXXXXX")
port="$work/port"
simpid=""
comlink=""

cleanup() {
  if [ -n "$simpid" ]; then
    kill -TERM "$simpid" 2>/dev/null
    for _ in $(seq 1 250); do kill -0 "$simpid" 2>/dev/null || break; sleep 0.02; done
    kill -KILL "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
  fi
  if [ -n "$comlink" ] && [ "$(readlink "$comlink")" = "$port" ]; then rm -f "$comlink"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A link left by a run that died is free again when its owner (the pid in the path) is gone.
stale() {
  local target owner
  target=$(readlink "$1") || return 1
  [ -e "$target" ] && return 1
  case "$target" in */escpos-sim.*/port) ;; *) return 1 ;; esac
  owner=${target##*/escpos-sim.}; owner=${owner%%.*}
  ! kill -0 "$owner" 2>/dev/null
}

claim() {
  local link="$dos/com$1"
  if [ -L "$link" ] && stale "$link"; then rm -f "$link"; fi
  ln -s "$port" "$link" 2>/dev/null && comlink=$link
}

if [ -n "$tcp" ]; then
  "$sim" --tcp 127.0.0.1:0 --control 127.0.0.1:0 "${simargs[@]}" \
    >"$work/out" 2>"$work/err" </dev/null &
  simpid=$!
  for _ in $(seq 1 500); do
    grep -qx ready "$work/out" 2>/dev/null && break
    kill -0 "$simpid" 2>/dev/null || break
    sleep 0.02
  done
  if ! grep -qx ready "$work/out" 2>/dev/null; then
    echo "run-with-sim: escpos-sim did not start: $(cat "$work/err")" >&2
    exit 125
  fi
  export ESCPOS_SIM_CONTROL=$(sed -n 's/^control //p' "$work/out")
  export ESCPOS_SIM_TCP=$(sed -n 's/^tcp //p' "$work/out")
  "$@"
  exit $?
fi

if [ "$com" = auto ]; then
  for n in $(seq 20 99); do claim "$n" && { com=$n; break; }; done
  [ -n "$comlink" ] || { echo "run-with-sim: no free COM port in $dos" >&2; exit 125; }
else
  claim "$com" || { echo "run-with-sim: $dos/com$com is in use" >&2; exit 125; }
fi

"$sim" --pty "$port" --control 127.0.0.1:0 --modem-file "$work/modem" "${simargs[@]}" \
  >"$work/out" 2>"$work/err" </dev/null &
simpid=$!
for _ in $(seq 1 500); do
  grep -qx ready "$work/out" 2>/dev/null && break
  kill -0 "$simpid" 2>/dev/null || break
  sleep 0.02
done
if ! grep -qx ready "$work/out" 2>/dev/null; then
  echo "run-with-sim: escpos-sim did not start: $(cat "$work/err")" >&2
  exit 125
fi

export ESCPOS_SIM_CONTROL=$(sed -n 's/^control //p' "$work/out")
export ESCPOS_SIM_PTY=$(readlink "$port")
export ESCPOS_SIM_COM=$com ESCPOS_SIM_PORT="COM$com"
export MODEM_STATE_FILE="$work/modem"
if [ "$shim" != none ]; then export LD_PRELOAD="$shim${LD_PRELOAD:+:$LD_PRELOAD}"; fi

"$@"
exit $?
