#!/usr/bin/env bash
# CI: 16 seeded matches with the decent bot; fails when one crashes, hangs or lets a leader
# leave the city. The statistical goals live in the report (docs/balance.md), not here.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${THRONG_BUILD_DIR:-$root/build}"
cd "$root"
"$build/tools/sim/throng-sim" --seeds 1-16 --jobs "$(nproc 2>/dev/null || echo 2)" --check --no-progress \
  --out "$build/sim-ci"
