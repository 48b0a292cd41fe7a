#!/bin/sh
# Compiler launcher: ccache with paths inside this checkout made relative, so
# that every checkout of the project shares one cache.
CCACHE_BASEDIR="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR
exec ccache "$@"
