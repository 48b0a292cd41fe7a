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

bash "$(dirname "$0")/../support/exports_only.sh" "$bundle"/*.so lv2_descriptor lv2ui_descriptor
echo "validate: $bundle is clean"
