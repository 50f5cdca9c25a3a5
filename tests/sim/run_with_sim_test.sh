#!/usr/bin/env bash
# sim/run-with-sim.sh against a scratch Wine prefix folder: it must claim a free COM (or LPT) link
# to the printer, or serve TCP, hand the command the printer's variables, pass the command's
# status through, take back a link left by a dead run, refuse a port in use, and leave nothing
# behind.
set -u
script=$1
bin=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/dosdevices"
dos=$tmp/dosdevices
fail() { echo "FAIL: $*"; exit 1; }
run() { WINEPREFIX=$tmp "$script" --sim "$bin/escpos-sim" --shim "$bin/modemshim.so" "$@"; }

ln -s /dev/null "$dos/com20"   # in use by someone else
# shellcheck disable=SC2016
run -- bash -c '
  [ "$ESCPOS_SIM_COM" = 21 ] || exit 11
  [ "$ESCPOS_SIM_PORT" = COM21 ] || exit 12
  [ -c "$WINEPREFIX/dosdevices/com21" ] || exit 13
  [ "$(cat "$MODEM_STATE_FILE")" = 0x120 ] || exit 14
  case "$LD_PRELOAD" in *modemshim.so*) ;; *) exit 15 ;; esac
  exec 3<>"/dev/tcp/${ESCPOS_SIM_CONTROL%:*}/${ESCPOS_SIM_CONTROL##*:}" || exit 16
  echo "get state" >&3
  read -r -t 5 line <&3 || exit 17
  case "$line" in "= power=on"*) ;; *) exit 18 ;; esac
  exit 7'
rc=$?
[ $rc = 7 ] || fail "the command's status was $rc, expected 7"
[ -L "$dos/com21" ] && fail "com21 left behind"
[ -L "$dos/com20" ] || fail "a link of someone else was removed"

# LPT: a link of its own kind, no modem-line shim.
# shellcheck disable=SC2016
run --lpt auto -- bash -c '
  [ "$ESCPOS_SIM_LPT" = 20 ] || exit 21
  [ "$ESCPOS_SIM_PORT" = LPT20 ] || exit 22
  [ -c "$WINEPREFIX/dosdevices/lpt20" ] || exit 23
  [ -z "${ESCPOS_SIM_COM:-}" ] || exit 24
  case "${LD_PRELOAD:-}" in *modemshim.so*) exit 25 ;; esac
  exit 7'
rc=$?
[ $rc = 7 ] || fail "LPT: the command's status was $rc, expected 7"
[ -L "$dos/lpt20" ] && fail "lpt20 left behind"

# TCP: the printer listens on the port it names; no link is made.
# shellcheck disable=SC2016
run --tcp 127.0.0.1 -- bash -c '
  [ "$ESCPOS_SIM_TCP" = "127.0.0.1:$ESCPOS_SIM_PORT" ] || exit 31
  [ "$ESCPOS_SIM_PORT" -gt 0 ] || exit 32
  exec 3<>"/dev/tcp/127.0.0.1/$ESCPOS_SIM_PORT" || exit 33
  exec 4<>"/dev/tcp/${ESCPOS_SIM_CONTROL%:*}/${ESCPOS_SIM_CONTROL##*:}" || exit 34
  printf "\x10\x04\x01" >&3
  read -r -t 5 -N 1 reply <&3 || exit 35
  byte=$(printf %s "$reply" | od -An -tu1 | tr -d " ")
  [ $((byte & ~4)) = 18 ] || exit 36  # 0x12, the drawer bit either way
  exit 7'
rc=$?
[ $rc = 7 ] || fail "TCP: the command's status was $rc, expected 7"
[ "$(ls "$dos")" = com20 ] || fail "TCP left a link: $(ls "$dos")"

# A link whose owner is gone is taken back; one that is alive is refused.
ln -s "/tmp/escpos-sim.999999999.dead/port" "$dos/com30"
run --com 30 -- true || fail "a stale link was not taken back"
[ -L "$dos/com30" ] && fail "com30 left behind"
run --com 20 -- true 2>/dev/null
[ $? = 125 ] || fail "a port in use was not refused"

# Every end other than success says why on stderr: a failing command with its status, a printer
# that ended during the run with its status, a stop by a signal.
run -- bash -c 'exit 3' 2>"$tmp/said"
grep -q "bash ended with status 3" "$tmp/said" || fail "a failed command was not reported: $(cat "$tmp/said")"
# The command ends once the printer it killed has ended: a kill only starts the end, and the
# runner reports the end it has seen (its child is a zombie until it takes the status).
# shellcheck source=sim/child-process.sh
. "$(dirname "$script")/child-process.sh"
export -f child_ended
# shellcheck disable=SC2016
run -- bash -c '
  printer=$(pgrep -f -- "--pty $ESCPOS_SIM_LINK ") || exit 41
  kill -KILL "$printer"
  for _ in $(seq 1 1500); do child_ended "$printer" && exit 4; sleep 0.02; done
  exit 42' 2>"$tmp/said"
grep -q "the simulated printer had ended (status 137)" "$tmp/said" ||
  fail "a printer that died was not reported: $(cat "$tmp/said")"
WINEPREFIX=$tmp "$script" --sim "$bin/escpos-sim" --shim "$bin/modemshim.so" -- \
  bash -c "touch $tmp/started; sleep 30" 2>"$tmp/said" &
runner=$!
for _ in $(seq 1 1500); do [ -e "$tmp/started" ] && break; sleep 0.02; done
kill -TERM $runner
wait $runner
grep -q "stopped by SIGTERM" "$tmp/said" || fail "a stop was not reported: $(cat "$tmp/said")"
echo PASS
