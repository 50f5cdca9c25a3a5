#!/usr/bin/env bash
# Runs a Windows test program under Wine inside a private network namespace, with the simulated
# printer at an address of its own, so that the test can make ICMP echo fail and the printer
# vanish without touching the host's network:
#   run-in-netns.sh ROOT EXE [gtest options]
# In the namespace: lo up; 10.97.0.0/24 routed through a veth link whose peer is down (nobody
# answers there); the printer's address 10.97.0.2 added to lo; escpos-sim listening on
# 10.97.0.2:9100. The test asks for changes by writing NAME.req files into $NETNS_ACTIONS (a
# folder it reaches through Z:); a loop here carries them out and answers NAME.done:
#   echo-off / echo-on    the namespace ignores / answers ICMP echo (TCP goes on)
#   printer-away / -back  the printer's address is removed from / added to lo
# The Wine prefix (build/wine/prefix-netns) has its own wineserver, started inside the
# namespace and stopped before it ends. Without root, unshare or veth links the run is skipped
# (exit 77) with the reason.
set -uo pipefail
root=$1; exe=$2; shift 2
printer=10.97.0.2

skip() { echo "skipped: $*"; exit 77; }

if [ -z "${ESCPOS_IN_NETNS:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "the network namespace needs root"
  for tool in unshare ip sysctl; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
  done
  unshare -n true 2>/dev/null || skip "unshare -n is not permitted here"
  unshare -n sh -c 'ip link add v0 type veth peer name v1' 2>/dev/null ||
    skip "no veth links in a network namespace"
  unshare -n sh -c 'ip link set lo up && ip addr add 10.97.0.2/32 dev lo &&
                    sysctl -qw net.ipv4.icmp_echo_ignore_all=1' 2>/dev/null ||
    skip "the namespace's addresses or its echo setting cannot be changed"
  export WINEPREFIX=$root/build/wine/prefix-netns
  . "$root/cmake/wine-env.sh"
  # A server left by an earlier run lives in a namespace that is gone.
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ESCPOS_IN_NETNS=1 unshare -n "$0" "$root" "$exe" "$@"
  rc=$?
  wineserver -k </dev/null >/dev/null 2>&1 || true
  exit $rc
fi

set -e
ip link set lo up
ip link add v0 type veth peer name v1
ip link set v0 up
ip addr add 10.97.0.1/24 dev v0
ip addr add $printer/32 dev lo
sysctl -qw net.ipv4.icmp_echo_ignore_all=0
set +e

export WINEPREFIX=$root/build/wine/prefix-netns
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
. "$root/cmake/wine-env.sh"
"$root/cmake/wine-prefix.sh" || exit 1

actions=$(mktemp -d "${TMPDIR:-/tmp}/escpos-netns.XXXXXX")
export NETNS_ACTIONS=$actions
act() {
  case "$1" in
    echo-off) sysctl -qw net.ipv4.icmp_echo_ignore_all=1 ;;
    echo-on) sysctl -qw net.ipv4.icmp_echo_ignore_all=0 ;;
    printer-away) ip addr del $printer/32 dev lo ;;
    printer-back) ip addr add $printer/32 dev lo ;;
    *) return 1 ;;
  esac
}
(
  while [ -d "$actions" ]; do
    for request in "$actions"/*.req; do
      [ -e "$request" ] || continue
      name=$(basename "$request" .req)
      act "$name" >/dev/null 2>&1
      echo $? >"$actions/$name.tmp" && mv "$actions/$name.tmp" "$actions/$name.done"
      rm -f "$request"
    done
    sleep 0.05
  done
) &
loop=$!

export ESCPOS_RIG_TRANSPORT=tcp ESCPOS_RIG_LIBRARY=Netivo.dll
# No Port value: the library takes 9100.
export ESCPOS_RIG_VALUES="IP=$printer" ESCPOS_RIG_POWER_OFF= ESCPOS_RIG_POWER_ON= ESCPOS_RIG_PACE=
"$root/sim/run-with-sim.sh" --tcp $printer:9100 -- "$root/cmake/wine-run.sh" "$exe" "$@"
rc=$?
rm -rf "$actions"
kill $loop 2>/dev/null
wait $loop 2>/dev/null
wineserver -k </dev/null >/dev/null 2>&1 || true
exit $rc
