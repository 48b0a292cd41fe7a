#!/usr/bin/env bash
# Validates the built LV2 bundle's description against the installed LV2
# specifications (lv2_validate, Debian's lv2-dev): every file of the bundle,
# and the bundle's library exports its descriptors only.
set -euo pipefail
bundle=$1

report=$(lv2_validate "$bundle"/*.ttl 2>&1)
echo "$report" | grep -v '^Skipping file' || true
if ! echo "$report" | grep -q '^Found 0 errors'; then
    echo "validate: lv2_validate found errors in $bundle" >&2
    exit 1
fi
if echo "$report" | grep -qi -E '^(error|warning)|: (error|warning):'; then
    echo "validate: lv2_validate reported problems in $bundle" >&2
    exit 1
fi

exported=$(nm -D --defined-only "$bundle"/*.so | awk '{print $3}' | sort)
if [ "$exported" != "$(printf 'lv2_descriptor\nlv2ui_descriptor')" ]; then
    echo "validate: the library exports more than its descriptors:" >&2
    echo "$exported" | head -20 >&2
    exit 1
fi
echo "validate: $bundle is clean"
