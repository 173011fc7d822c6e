#!/bin/sh
# CPU of the windowed game at rest, and its frame rate while the player rubs a sprite.
# Needs an X display (Xvfb is enough) and xdotool:
#   apt-get install xvfb xdotool
#   Xvfb :57 -screen 0 1280x1024x24 &
#   DISPLAY=:57 bench/idle_cpu.sh [build/trickbox] [seconds]
# Prints one line per case: share of one core over the window of seconds, from the
# process's own utime + stime in /proc.
set -eu
bin=${1:-build/trickbox}
secs=${2:-20}
out=$(mktemp -d)
tck=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Logical screen pixel (720 x 1280, origin bottom-left) -> window pixel.
to_window() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    wx=$(( $1 * WIDTH / 720 ))
    wy=$(( (1280 - $2) * HEIGHT / 1280 ))
}

start() {
    rm -rf "$out/data"
    "$bin" --data-dir "$out/data" --frame-times "$out/$1.csv" >"$out/$1.log" 2>&1 &
    pid=$!
    wid=""
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.5
        wid=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
    done
    [ -n "$wid" ] || { echo "no window appeared (DISPLAY=${DISPLAY:-unset})"; kill "$pid"; exit 1; }
    sleep 2
}

measure() {
    a=$(cpu_ticks "$pid"); t0=$(date +%s.%N)
    sleep "$secs"
    b=$(cpu_ticks "$pid"); t1=$(date +%s.%N)
    echo "$1: $(echo "scale=1; 100 * ($b - $a) / $tck / ($t1 - $t0)" | bc) % of one core over ${secs} s"
}

stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; }

# The home page, untouched.
start home
measure "home page at rest"
stop

# Level 1 chosen from the home page (its button is at (135, 770)), then left alone.
start level
to_window 135 770
xdotool mousemove --window "$wid" "$wx" "$wy" click 1
sleep 2
measure "level 1 at rest"

# Rub the beard (screen x 200-520, y 270-610) back and forth for 3 s at about 120 moves a second.
to_window 220 560
xdotool mousemove --window "$wid" "$wx" "$wy" mousedown 1
i=0
while [ $i -lt 360 ]; do
    x=$(( 220 + (i % 40) * 7 ))
    [ $(( (i / 40) % 2 )) -eq 1 ] && x=$(( 500 - (i % 40) * 7 ))
    to_window "$x" $(( 560 - (i % 90) * 3 ))
    xdotool mousemove --window "$wid" "$wx" "$wy"
    sleep 0.008
    i=$((i + 1))
done
xdotool mouseup 1
sleep 1
stop
# Frames drawn per second of the rub: lines are updates; still = 0 means drawn.
awk -F, -v fr=90 'NR > 1 { drawn[int($1 / fr)] += ($4 == 0); upd[int($1 / fr)]++ }
    END { best = 0; for (s in drawn) if (drawn[s] > best) best = drawn[s];
          printf "while rubbing: up to %d frames drawn in one second of game time\n", best }' "$out/level.csv"
echo "frame times: $out/home.csv, $out/level.csv"
