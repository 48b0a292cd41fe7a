#!/bin/sh
# Compiler launcher: ccache with paths inside this checkout made relative, so
# that every checkout of the project shares one cache. The sanitizer builds
# carry line tables; the build folder is left out of the hash all the same, as
# the tables name every file of ours relative to it.
CCACHE_BASEDIR="$(cd "$(dirname "$0")/.." && pwd)"
CCACHE_NOHASHDIR=1
export CCACHE_BASEDIR CCACHE_NOHASHDIR
exec ccache "$@"
