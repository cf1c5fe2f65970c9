# Sourced by the scripts that configure a build, from the top of the repository. With ccache
# installed, every compile goes through it, and a clone of the repository at another path finds
# what this one compiled: ccache makes the paths under the repository relative (its base_dir), and
# -ffile-prefix-map takes the repository's path out of the debug information and __FILE__, so the
# folder a compile runs in no longer tells two clones apart. The cache is ccache's own (its
# defaults, or CCACHE_DIR and the rest when they are set).
#   cmake ... "${compiler_cache[@]}"                 the launcher, nothing when ccache is missing
#   -DCMAKE_CXX_FLAGS="... $compiler_cache_flags"   for a build whose flags do not map it already
# TARVONIX_CCACHE=OFF builds without it.
compiler_cache=()
compiler_cache_flags="-ffile-prefix-map=$PWD=."
if [ "${TARVONIX_CCACHE:-ON}" != OFF ] && command -v ccache >/dev/null; then
  # Kept in the build folder, so a later `cmake --build` by hand shares the cache just as well.
  launcher="env;CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD};ccache"
  compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher")
  unset launcher
else
  # A build configured with it before forgets it again.
  compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER= -DCMAKE_C_COMPILER_LAUNCHER=)
fi
