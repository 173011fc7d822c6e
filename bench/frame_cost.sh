#!/bin/sh
# Frame cost per level: plays each level's solution headless with --frame-times at each size
# and prints a Markdown table of update and draw p50 / p99 in milliseconds.
#   bench/frame_cost.sh [build/trickbox] [sizes...]     (default sizes: 720x1280 1440x2560)
set -eu
bin=${1:-build/trickbox}
[ $# -gt 0 ] && shift
sizes=${*:-720x1280 1440x2560}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)

# p50 and p99 of column $2 of CSV $1 (header skipped), nearest rank.
pct() {
    tail -n +2 "$1" | cut -d, -f"$2" | sort -n | awk '{ v[NR] = $1 }
        END { i50 = int(NR * 0.50 + 0.999); i99 = int(NR * 0.99 + 0.999);
              printf "%.2f / %.2f", v[i50], v[i99] }'
}

printf '| level | frames | still | size | update p50 / p99 ms | draw p50 / p99 ms |\n'
printf '| --- | ---: | ---: | --- | ---: | ---: |\n'
grep -v '^[[:space:]]*$' "$root/content/levels/order.txt" | while read -r entry; do
    stem=${entry#levels/}
    for size in $sizes; do
        csv="$out/$stem-$size.csv"
        "$bin" --headless --size "$size" --data-dir "$out/data-$stem" \
            --play "$root/content/levels/$stem.json" --frame-times "$csv" >/dev/null 2>&1 ||
            { echo "| $stem | failed | | $size | | |"; continue; }
        frames=$(($(wc -l <"$csv") - 1))
        still=$(tail -n +2 "$csv" | awk -F, '{ s += $4 } END { printf "%d %%", 100 * s / NR }')
        printf '| %s | %d | %s | %s | %s | %s |\n' "$stem" "$frames" "$still" "$size" "$(pct "$csv" 2)" "$(pct "$csv" 3)"
    done
done
rm -rf "$out"
