#!/bin/sh
# Start-up as a whole process: wall time and peak RSS of `trickbox --headless --frames 1`
# (start, build the home page, one update, exit), median of N runs, for an empty scene (the
# floor), the game as shipped, and the game with a play order that repeats its levels to 140
# entries.
#   bench/startup.sh [build/trickbox] [runs]
set -eu
bin=${1:-build/trickbox}
runs=${2:-9}
root=$(cd "$(dirname "$0")/.." && pwd)
[ -x /usr/bin/time ] || { echo "startup.sh needs /usr/bin/time (apt-get install time)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/long/levels"
grep -v '^[[:space:]]*$' "$root/content/levels/order.txt" >"$tmp/order"
n=$(wc -l <"$tmp/order")
i=0
while [ "$i" -lt 140 ]; do
    sed -n "$((i % n + 1))p" "$tmp/order" >>"$tmp/long/levels/order.txt"
    i=$((i + 1))
done

# Median wall seconds and peak KiB of `$@` over $runs runs.
measure() {
    k=0
    : >"$tmp/t"
    while [ "$k" -lt "$runs" ]; do
        /usr/bin/time -f "%e %M" -o "$tmp/one" "$@" --data-dir "$tmp/data$k" >/dev/null 2>&1 || true
        cat "$tmp/one" >>"$tmp/t"
        k=$((k + 1))
    done
    wall=$(cut -d' ' -f1 "$tmp/t" | sort -n | sed -n "$(((runs + 1) / 2))p")
    rss=$(cut -d' ' -f2 "$tmp/t" | sort -n | sed -n "$(((runs + 1) / 2))p")
    echo "$wall $rss"
}

set -- "$bin" --headless --frames 1
floor=$(measure "$@" --scene "$root/tests/content/scenes/empty.json")
game=$(measure "$@")
long=$(measure "$@" --content "$tmp/long")
fw=${floor% *}; fr=${floor#* }
printf '| run | wall ms | ratio to floor | peak RSS MB | ratio to floor |\n| --- | ---: | ---: | ---: | ---: |\n'
for row in "empty scene (floor):$floor" "game, $n levels:$game" "game, 140 entries:$long"; do
    name=${row%%:*}; v=${row#*:}; w=${v% *}; r=${v#* }
    awk -v n="$name" -v w="$w" -v r="$r" -v fw="$fw" -v fr="$fr" 'BEGIN {
        printf "| %s | %d | %.1f | %.1f | %.1f |\n", n, w * 1000, w / fw, r / 1024, r / fr }'
done
