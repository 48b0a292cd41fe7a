# Patches carried against a JUCE source tree: every *.patch of a directory,
# applied in the order of their names. Sourced by scripts/bootstrap.sh; a
# build of another JUCE copy uses the same two functions with its own
# directory of patches.

# The patch files of a directory in the order they apply.
juce_patch_files() {
    local LC_ALL=C
    shopt -s nullglob
    local files=("$1"/*.patch)
    shopt -u nullglob
    if [ ${#files[@]} -gt 0 ]; then printf '%s\n' "${files[@]}"; fi
}

# Prints a short hash of the patch set: the SHA-256 of the lines that hold
# each patch's own SHA-256, in the order they apply. The unpacked tree's
# folder name carries it, so that a changed patch set unpacks a fresh tree;
# cmake/CorvaneJuce.cmake computes the same hash to find it.
juce_patch_hash() {
    local file
    juce_patch_files "$1" | while IFS= read -r file; do sha256sum < "$file" | cut -c1-64; done |
        sha256sum | cut -c1-12
}

# Applies the patches of a directory to a source tree, each once; a patch
# that does not apply cleanly stops the caller.
apply_juce_patches() {
    local file
    juce_patch_files "$1" | while IFS= read -r file; do
        echo "bootstrap: applying $(basename "$file")"
        patch -d "$2" -p1 --forward --batch --silent --no-backup-if-mismatch < "$file"
    done
}
