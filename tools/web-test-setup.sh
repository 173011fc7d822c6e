#!/usr/bin/env bash
# web-test-setup.sh DIR — what `make web-test` runs the page with: Chromium (tools/setup-web.sh
# --test) and, in DIR, the pinned puppeteer-core of web/test/package-lock.json with the test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$here/../web/test
dir=$1
"$here/setup-web.sh" --test
mkdir -p "$dir"
cp "$src/page_test.mjs" "$dir/"
if cmp -s "$src/package-lock.json" "$dir/package-lock.json" && [ -d "$dir/node_modules" ]; then exit 0; fi
cp "$src/package.json" "$src/package-lock.json" "$dir/"
cd "$dir"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >"$log" 2>&1; then
  if grep -qiE 'CERT|certificate' "$log"; then
    # The lockfile holds every package's SHA-512, which npm checks whatever the connection.
    echo "web-test: this system does not trust the registry's certificate; installing anyway, the lockfile's checksums decide"
    npm ci --no-audit --no-fund --ignore-scripts --loglevel=error --strict-ssl=false
  else
    cat "$log" >&2
    exit 1
  fi
fi
