#!/usr/bin/env bash
# Starts or stops an X server that programs see as two monitors side by side,
# with openbox managing the windows.
#
#   two_screen_x.sh START :N [MODE...]   default modes: 1920x1080 1280x720
#   two_screen_x.sh STOP :N
#
# The server is Xorg with the dummy video driver (two_screen_x.conf beside
# this script), run as root without a seat or input devices (XTEST still
# types and clicks). Each MODE turns on one more of its outputs DUMMY0,
# DUMMY1, ..., right of the one before, at the top edge; DUMMY0 is the
# primary monitor. Each output is one RandR monitor, so toolkits see one
# screen per MODE. Outputs change at run time with xrandr, for instance
# unplugging the second monitor and plugging it in again:
#   xrandr --output DUMMY1 --off
#   xrandr --output DUMMY1 --mode 1280x720 --right-of DUMMY0
#
# START prints the monitors and returns once openbox manages the screen; it
# fails (and leaves nothing running) when the display is taken or the server
# or openbox does not come up. The pids and logs are in /tmp/qb-two-screen-N.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
conf="$here/two_screen_x.conf"

usage() {
  echo "usage: $0 START|STOP :N [MODE...]" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action="$1"
display="$2"
shift 2
[[ "$display" =~ ^:([0-9]+)$ ]] || usage
number="${BASH_REMATCH[1]}"
state="/tmp/qb-two-screen-$number"

# Ends the process whose pid is in file $1 if its command line still names
# $2 (the pid may have been reused by now), first politely.
end_process() {
  local file="$1" name="$2" pid
  [ -f "$file" ] || return 0
  pid="$(cat "$file")"
  rm -f "$file"
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] || return 0
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$name" || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

stop() {
  end_process "$state/openbox.pid" openbox
  end_process "$state/xorg.pid" "Xorg $display"
}

fail() {
  echo "two_screen_x: $*" >&2
  if [ -f "$state/xorg.log" ]; then
    grep -E '\(EE\)' "$state/xorg.log" | tail -n 5 >&2 || true
  fi
  stop
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths="$1"
  shift
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

server_answers() { xrandr -d "$display" --current; }
xorg_alive() { kill -0 "$(cat "$state/xorg.pid")" 2>/dev/null; }
monitor_count() { xrandr -d "$display" --listmonitors | sed -n 's/^Monitors: \([0-9]*\)$/\1/p'; }
has_monitors() { [ "$(monitor_count)" = "$1" ]; }
managed() { xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# Turns on output $1 with mode $2 (WIDTHxHEIGHT) at $3 (XxY). A size the
# driver does not list gets a mode of its own at 60 Hz.
turn_on() {
  local output="$1" mode="$2" pos="$3" w h
  if ! xrandr -d "$display" --addmode "$output" "$mode" 2>/dev/null; then
    w="${mode%x*}"
    h="${mode#*x}"
    local htotal=$((w + 160)) vtotal=$((h + 30))
    local clock=$((htotal * vtotal * 60 / 1000))
    xrandr -d "$display" --newmode "$mode" "$((clock / 1000)).$(printf '%03d' $((clock % 1000)))" \
      "$w" $((w + 48)) $((w + 80)) "$htotal" "$h" $((h + 3)) $((h + 8)) "$vtotal" +hsync +vsync ||
      fail "cannot make a mode $mode"
    xrandr -d "$display" --addmode "$output" "$mode" || fail "output $output refuses mode $mode"
  fi
  xrandr -d "$display" --output "$output" --mode "$mode" --pos "$pos" || fail "cannot turn on $output at $mode"
}

start() {
  local modes=("$@")
  [ ${#modes[@]} -gt 0 ] || modes=(1920x1080 1280x720)
  for mode in "${modes[@]}"; do
    [[ "$mode" =~ ^[0-9]+x[0-9]+$ ]] || usage
  done
  [ "$(id -u)" -eq 0 ] || { echo "two_screen_x: Xorg without a seat runs as root only" >&2; exit 1; }
  for tool in Xorg xrandr xprop openbox; do
    command -v "$tool" >/dev/null || { echo "two_screen_x: $tool is missing (scripts/bootstrap.sh installs it)" >&2; exit 1; }
  done
  [ -f "/usr/lib/xorg/modules/drivers/dummy_drv.so" ] ||
    { echo "two_screen_x: the dummy video driver is missing (scripts/bootstrap.sh installs it)" >&2; exit 1; }
  # Two starts on one number at once: the later one finds it taken.
  exec 9>"/tmp/qb-two-screen-$number.lock"
  if ! flock -n 9 || [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
    echo "two_screen_x: display $display is taken" >&2
    exit 1
  fi
  rm -rf "$state"
  mkdir -p "$state"

  # -novtswitch and -sharevts: the server neither switches to a console of
  # its own nor holds one.
  setsid Xorg "$display" -config "$conf" -noreset -nolisten tcp -novtswitch -sharevts \
    -logfile "$state/xorg.log" </dev/null >"$state/xorg.out" 2>&1 &
  echo $! >"$state/xorg.pid"
  for _ in $(seq 300); do
    xorg_alive || fail "Xorg $display ended at start (log: $state/xorg.log)"
    server_answers >/dev/null 2>&1 && break
    sleep 0.1
  done
  server_answers >/dev/null 2>&1 || fail "Xorg $display does not answer"

  # Every output off first, then the wanted ones left to right.
  local outputs
  outputs="$(xrandr -d "$display" --current | sed -n 's/^\(DUMMY[0-9]*\) .*/\1/p')"
  local i=0 x=0
  for mode in "${modes[@]}"; do
    turn_on "DUMMY$i" "$mode" "${x}x0"
    x=$((x + ${mode%x*}))
    i=$((i + 1))
  done
  for output in $outputs; do
    [ "${output#DUMMY}" -ge "$i" ] && xrandr -d "$display" --output "$output" --off
  done
  xrandr -d "$display" --output DUMMY0 --primary
  wait_for 100 has_monitors "${#modes[@]}" || fail "the server shows $(monitor_count) monitors, not ${#modes[@]}"

  DISPLAY="$display" setsid openbox </dev/null >"$state/openbox.log" 2>&1 &
  echo $! >"$state/openbox.pid"
  # Windows mapped before the window manager manages the screen are not
  # framed: return once it has announced itself.
  wait_for 200 managed || fail "openbox does not manage $display (log: $state/openbox.log)"
  xrandr -d "$display" --listmonitors
}

case "$action" in
START) start "$@" ;;
STOP)
  stop
  rm -rf "$state" "/tmp/qb-two-screen-$number.lock"
  ;;
*) usage ;;
esac
