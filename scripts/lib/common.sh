# Shared by scripts/run, scripts/test and scripts/bench-setup. Sourced, not run.
set -euo pipefail

MORVI_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# What a fresh Debian 12 machine needs to build, test and run the program.
MORVI_PACKAGES=(
  cmake ninja-build g++ clang lld ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev fonts-dejavu-core libcurl4-openssl-dev
  xvfb xauth
)

# Reference libraries the tests compare against; the program never links
# them. Only scripts/test (and scripts/bench-setup) install them.
MORVI_TEST_PACKAGES=(
  libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev libocct-data-exchange-dev libtbb-dev
  libeigen3-dev libcgal-dev
  nlohmann-json3-dev
  libembree-dev
  python3-pint
  python3 python3-sympy python3-mpmath python3-scipy python3-shapely
  admesh
)

morvi_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages of the given list that are not installed yet; quick
# when nothing is missing.
morvi_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then return 0; fi
  echo "Installing: ${missing[*]}"
  morvi_as_root apt-get update -qq
  morvi_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ccache settings that let a fresh clone elsewhere on this machine reuse the
# objects of an earlier build.
morvi_setup_ccache() {
  export CCACHE_BASEDIR="$MORVI_ROOT"
  export CCACHE_NOHASHDIR=true
  if command -v ccache >/dev/null 2>&1; then
    ccache --max-size=10G >/dev/null 2>&1 || true
  fi
}

# Configure arguments that make the source check (cmake/SourceCheck.cmake)
# parse a quarter of the sources, rotating with the commit, plus every source
# the commits of the four hours before HEAD touched (one working session's
# landing): a cold run stays cheap, the newest sources are always checked and
# four rotations cover the rest. Without git's history, the rotation alone.
morvi_source_check_args() {
  local build="$1" rotation=0 head
  mkdir -p "$build"
  : >"$build/source_check_recent.txt"
  if head=$(git -C "$MORVI_ROOT" log -1 --format='%H %ct' 2>/dev/null); then
    rotation=$(( 0x${head:0:6} % 4 ))
    git -C "$MORVI_ROOT" log --since="@$(( ${head#* } - 4 * 3600 ))" --name-only --format= 2>/dev/null |
      grep -E '\.(cpp|c)$' | sort -u >"$build/source_check_recent.txt" || true
  fi
  echo "-DMORVI_SOURCE_CHECK_SHARE=4 -DMORVI_SOURCE_CHECK_ROTATION=$rotation" \
       "-DMORVI_SOURCE_CHECK_RECENT=$build/source_check_recent.txt"
}

morvi_jobs() {
  nproc 2>/dev/null || echo 2
}

morvi_build() {
  local preset="$1"
  shift
  morvi_setup_ccache
  cd "$MORVI_ROOT"
  if [ ! -f "build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" "$@"
  fi
  cmake --build --preset "$preset" -j "$(morvi_jobs)"
}
