# Sourced by the build scripts: when ccache is installed, compilations go through it, so a
# second build of the same sources (another build directory, another clone of the
# repository on the same machine) is mostly taken from the cache. Sets CACHE_LAUNCHER to the
# CMake options that turn it on (empty without ccache).
CACHE_LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  CACHE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the repository's parent folder are hashed relative to the build folder, and
  # the build folder itself is left out of the hash, so clones in other places share entries.
  CCACHE_BASEDIR=$(dirname "$(pwd)")
  export CCACHE_BASEDIR
  export CCACHE_NOHASHDIR=1
fi
