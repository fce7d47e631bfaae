# shellcheck shell=bash
# Cross-builds Boost.Thread, Boost.Filesystem, FFTW and GoogleTest for Windows from Debian's
# sources. That takes minutes, so the result is kept outside the checkout.
# Sourced from the root of the checkout, after packages.sh.

readonly CACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/fpdcalib
readonly JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# cross_build_cmake SOURCE BUILD PREFIX [OPTION...]
cross_build_cmake() {
  cmake -S "$1" -B "$2" -G Ninja --toolchain "$PWD/cmake/windows/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$3" "${@:4}"
  cmake --build "$2" --parallel "$JOBS" --target install
}

# cross_build_fftw SOURCE BUILD PREFIX [OPTION...]
#
# Through configure, because FFTW's CMake build compiles the whole library for AVX instead of
# choosing at run time. The instruction sets are those of Debian's build, so that both platforms
# make the same plans. cmake/windows/toolchain.cmake explains the assembler option.
cross_build_fftw() (
  mkdir -p "$2"
  cd "$2" || exit
  "$1/configure" --host=x86_64-w64-mingw32 --prefix="$3" --with-our-malloc --enable-sse2 \
    --enable-avx --disable-fortran --disable-doc --disable-dependency-tracking "${@:4}" \
    CC="x86_64-w64-mingw32-gcc-posix -Wa,-muse-unaligned-vector-move"
  make --jobs="$JOBS" install bin_PROGRAMS= noinst_PROGRAMS=
)

# cross_build_all WORK PREFIX
cross_build_all() {
  local work=$1 prefix=$2
  fetch_sources "$work" boost1.74 fftw3
  local boost=("$work"/boost1.74-*/) fftw=("$work"/fftw3-*/)
  cross_build_cmake cmake/windows/boost "$work/boost" "$prefix" \
    -DBOOST_SOURCE_DIR="${boost[0]}" -DBOOST_HEADER_DIR=/usr/include/boost
  cross_build_cmake /usr/src/googletest "$work/googletest" "$prefix"
  cross_build_fftw "${fftw[0]}" "$work/fftw-double" "$prefix"
  cross_build_fftw "${fftw[0]}" "$work/fftw-float" "$prefix" --enable-float
}

# Prints the folder of the libraries. Its name changes with the recipe and with the compiler.
windows_libraries_prefix() {
  local digest
  digest=$({
    cat scripts/lib/windows_libraries.sh cmake/windows/toolchain.cmake cmake/windows/boost/*
    dpkg-query --show g++-mingw-w64-x86-64-posix libboost1.74-dev googletest
  } | sha256sum)
  echo "$CACHE_DIR/windows-${digest:0:12}"
}

# build_windows_libraries PREFIX: does nothing when they are there.
build_windows_libraries() (
  local prefix=$1 work=$1.work
  mkdir -p "$CACHE_DIR"
  exec {lock}>"$CACHE_DIR/lock"
  flock "$lock"
  [[ -e $prefix/complete ]] && return

  echo "Building the Windows libraries in $prefix; this takes a few minutes, once."
  rm -rf "$prefix" "$work"
  mkdir "$work"
  exec {console}>&2 >"$work/log" 2>&1
  trap '[[ -e $prefix/complete ]] || tail -n 40 "$work/log" >&"$console"' EXIT
  cross_build_all "$work" "$prefix"
  touch "$prefix/complete"
  rm -rf "$work"
)
