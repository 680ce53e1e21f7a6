#!/usr/bin/env bash
# check-layers on a small tree with one upward include of each kind: it fails, naming exactly
# those (and none of the allowed ones beside them); on the real tree it passes.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
check="$here/../../scripts/check-layers"
fixture="$here/../data/check-layers"
actual="$(CHECK_LAYERS_ROOT="$fixture" "$check" 2>&1 >/dev/null)"
rc=$?
if [ "$rc" -eq 0 ]; then
    echo "check-layers passed a tree with upward includes" >&2
    exit 1
fi
if ! diff -u "$fixture.expected" <(printf '%s\n' "$actual"); then
    echo "check-layers reported other faults than the fixture holds" >&2
    exit 1
fi
"$check" || exit 1
