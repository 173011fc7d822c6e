#!/usr/bin/env bash
# Installs what the fuzzers need beyond tools/setup.sh (clang and its libFuzzer runtime),
# only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/apt-install.sh setup-fuzz clang libclang-rt-dev
