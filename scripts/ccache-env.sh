# Sourced by the build scripts: ccache settings that let builds in any
# checkout folder share one cache, with a home for it even where the
# environment gives none.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/ccache}"
