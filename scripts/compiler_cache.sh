# Sourced by the build scripts: the compiler cache where the machine has one
# (scripts/deps.sh installs ccache). Its folder (ccache's default, under the
# user's home) stays between runs, and paths are taken relative to the
# repository, so that a fresh clone anywhere builds from what an earlier
# build left. Sets compiler_cache to the CMake arguments that use it.
compiler_cache=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
  compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
