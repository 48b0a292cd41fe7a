#!/usr/bin/env bash
# Checks that a shared library exports exactly the named symbols: a plug-in's
# entry points, and nothing a host's process could bind to by mistake.
# Usage: exports_only.sh LIBRARY SYMBOL...
set -euo pipefail
library=$1
shift
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$exported" != "$expected" ]; then
    echo "exports: $library exports $(echo "$exported" | wc -l) symbols instead of $*:" >&2
    comm -3 <(echo "$exported") <(echo "$expected") | head -20 >&2
    exit 1
fi
echo "exports: $library exports $* only"
