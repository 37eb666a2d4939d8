#!/usr/bin/env bash
# A player's session in a real window under a virtual display (run inside xvfb-run), driven by
# xdotool with real mouse clicks and keys at the positions of the 1280x720 window:
#  - the menu's PLAY and sound buttons take quick clicks (press and release at once);
#  - Space on the menu gives the same screen as PLAY, and starts the match once;
#  - Esc pauses the match and Esc again resumes it;
#  - the sound switched off on the menu is still off after a restart of the game.
# usage: WindowSession.sh THRONG WORKDIR
set -euo pipefail
exe=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export THRONG_DATA_DIR="$work/data"
export LP_NUM_THREADS=2
# The promotion dialog stays off (its own tests cover it), so it does not cover the menu.
mkdir -p "$THRONG_DATA_DIR"
cat >"$THRONG_DATA_DIR/backend.json" <<'JSON'
{"version": 1, "classes": {
  "GameBackground": {"ThrongSw": {"showAD": true, "updatedAt": "2999-01-01 00:00:00"}},
  "DialogInfo": {"PromoDlg": {"isShow": false, "updatedAt": "2999-01-01 00:00:00"}}}}
JSON

fail() {
  echo "window session: $*" >&2
  exit 1
}
until_line() {  # NAME LINE: waits (at most a minute) for a line of the run's log
  for _ in $(seq 1 600); do
    grep -qxF "$2" "$work/$1.log" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "$1: no \"$2\" in the log after a minute"
}
field() {  # FILE KEY: one field of a run's summary
  python3 -c 'import json,sys; v=json.load(open(sys.argv[1])).get(sys.argv[2]); print(json.dumps(v))' "$1" "$2"
}

# NAME SECONDS PREFS ACTIONS...: runs the game for SECONDS of its clock and does the actions
# (click X Y, key NAME, wait SECONDS, until LINE: wait for the log line) once its window is
# up and its scene has started. Waiting for log lines keeps the steps in order on a slow machine.
session() {
  local name=$1 seconds=$2 prefs=$3
  shift 3
  "$exe" --scene Game --prefs "$prefs" --duration "$seconds" --log "$work/$name.log" >"$work/$name.json" \
    2>"$work/$name.err" &
  local pid=$! wid=""
  # A loaded machine (the whole suite at once under a software renderer) may take many
  # seconds to show the window: wait up to a minute, but not for a game that has exited.
  for _ in $(seq 1 600); do
    wid="$(xdotool search --onlyvisible --name Throng 2>/dev/null | head -n 1 || true)"
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "$name: the game exited before its window appeared ($(cat "$work/$name.err"))"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "$name: no window appeared within a minute"
  xdotool windowfocus "$wid" 2>/dev/null || true
  until_line "$name" "shipinFalse"  # the game scene has started
  sleep 0.5
  while [ $# -gt 0 ]; do
    case "$1" in
      click) xdotool mousemove --window "$wid" "$2" "$3" click 1; shift 3 ;;
      key) xdotool key "$2"; shift 2 ;;
      wait) sleep "$2"; shift 2 ;;
      until) until_line "$name" "$2"; shift 2 ;;
      *) fail "unknown action $1" ;;
    esac
    sleep 0.4
  done
  wait "$pid" || fail "$name: the game exited with $? ($(cat "$work/$name.err"))"
}

PLAY="click 640 384"
SOUND="click 1220 60"

session play 6 "$work/prefs-play" $PLAY until "Start Game Called "
session space 6 "$work/prefs-space" key space until "Start Game Called "
for f in panels state matches paused; do
  a="$(field "$work/play.json" $f)"
  b="$(field "$work/space.json" $f)"
  [ "$a" = "$b" ] || fail "Space gave $f $b where PLAY gave $a"
done
[ "$(field "$work/play.json" state)" = '"Running"' ] || fail "PLAY did not start the match: $(cat "$work/play.json")"
[ "$(grep -c '^Start Game Called $' "$work/space.log")" = 1 ] || fail "Space should start the match once"

session pause 8 "$work/prefs-pause" key space until "Start Game Called " key Escape until "Match paused"
[ "$(field "$work/pause.json" paused)" = true ] || fail "Esc did not pause: $(cat "$work/pause.json")"
session resume 8 "$work/prefs-pause" key space until "Start Game Called " key Escape until "Match paused" \
  key Escape until "Match resumed"
[ "$(field "$work/resume.json" paused)" = false ] || fail "Esc again did not resume"
grep -q '^Match paused$' "$work/resume.log" && grep -q '^Match resumed$' "$work/resume.log" || fail "no pause and resume"

session mute 4 "$work/prefs-sound" $SOUND
[ "$(field "$work/mute.json" sound_on)" = false ] || fail "the sound button did not switch the sound off"
session restart 3 "$work/prefs-sound"
[ "$(field "$work/restart.json" sound_on)" = false ] || fail "the sound came back on after a restart"
echo "window session: PLAY and Space alike, Esc pauses and resumes, the sound stays off after a restart"
