#!/bin/sh
# Compiler launcher: ccache with paths inside this checkout made relative, so
# that every checkout of the project shares one cache. The sanitizer builds
# carry line tables; the build folder is left out of the hash all the same, as
# the tables name every file of ours relative to it. Precompiled headers are
# cached too: they are made in the same build, just before they are used.
CCACHE_BASEDIR="$(cd "$(dirname "$0")/.." && pwd)"
CCACHE_NOHASHDIR=1
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_SLOPPINESS
exec ccache "$@"
