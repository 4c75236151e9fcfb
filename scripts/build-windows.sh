#!/usr/bin/env bash
# Builds the system for 64-bit Windows into build-windows/: installs what is missing from Debian,
# cross-builds the dependencies (zlib, bzip2, libpng, libjpeg with its 6b interface and SIMD code,
# libtiff with the codecs of Debian's libtiff6 but JBIG, and the codecs' libraries: liblzma,
# libzstd, libwebp, Lerc, libdeflate) as static libraries from Debian's own source packages into
# build-windows/deps/ (a second run skips those already built by the same recipe), then
# configures and builds stowpack.exe, setup.exe, the installer VantrySetup.exe and the Windows
# test programs with cmake/x86_64-w64-mingw32.cmake. The two build-time tools (the logo
# generator and the package writer) are built for this machine in build-windows/host/.
# Usage: scripts/build-windows.sh [extra cmake arguments for the Windows build...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$top/build-windows
deps=$out/deps
jobs=${RK_JOBS:-$(nproc 2>/dev/null || echo 4)}
mingw=x86_64-w64-mingw32
toolchain=$top/cmake/$mingw.cmake

# --- Debian packages -------------------------------------------------------------------------
"$top/scripts/setup.sh" --packages
"$top/scripts/setup.sh" --packages "$top/scripts/packages-windows.txt"

# --- Dependencies from Debian's source packages ------------------------------------------------
# A private apt configuration with the deb-src line (same URI, suite and component as the
# machine's own sources); the machine's configuration stays as it is.
apt_dir=$out/apt
apt_opts=()
fetch_sources() {
  mkdir -p "$apt_dir/lists/partial" "$deps/src"
  if [ ! -f "$apt_dir/sources" ]; then
    local sys=/etc/apt/sources.list.d/debian.sources uri suite comp
    if [ -f "$sys" ]; then
      uri=$(awk '/^URIs:/ {print $2; exit}' "$sys")
      suite=$(awk '/^Suites:/ {print $2; exit}' "$sys")
      comp=$(awk '/^Components:/ {print $2; exit}' "$sys")
    else
      read -r uri suite comp < <(awk '$1 == "deb" && $2 !~ /^\[/ {print $2, $3, $4; exit}' /etc/apt/sources.list)
    fi
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$suite" "$comp" >"$apt_dir/sources.sources"
    touch "$apt_dir/sources"
  fi
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.sources" -o Dir::Etc::SourceParts=/dev/null
            -o "Dir::State::Lists=$apt_dir/lists" -o Dir::Etc::Preferences=/dev/null
            -o Dir::Etc::PreferencesParts=/dev/null)
  # Downloads into the build folder as this user (root cannot hand them to apt's sandbox user).
  [ "$(id -u)" -ne 0 ] || apt_opts+=(-o APT::Sandbox::User=root)
  [ -n "$(ls "$apt_dir/lists" | grep -i sources || true)" ] || apt-get "${apt_opts[@]}" update -qq
}

# source_tree <package>: fetches and unpacks <package>'s Debian source; prints the folder.
source_tree() {
  local pkg=$1 dsc
  dsc=$(ls "$deps/src/${pkg}_"*.dsc 2>/dev/null | head -1 || true)
  if [ -z "$dsc" ]; then
    (cd "$deps/src" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg" >/dev/null)
    dsc=$(ls "$deps/src/${pkg}_"*.dsc | head -1)
  fi
  local dir=$deps/src/$pkg
  rm -rf "$dir"
  dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
  echo "$dir"
}

# The dependencies' own build output (their compilers' warnings among it) goes into <build>.log,
# shown only when the build fails.
# With `only` set to "<target> <install component>", just that target is built and installed.
cross_cmake() { # <source> <build> [cmake arguments...]
  local src=$1 bld=$2 target=() component=(); shift 2
  [ -z "${only:-}" ] || { target=(--target "${only% *}"); component=(--component "${only#* }"); }
  { cmake -S "$src" -B "$bld" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DRK_WINDOWS_DEPS="$deps" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF \
      -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" &&
    cmake --build "$bld" -j "$jobs" "${target[@]}" && cmake --install "$bld" "${component[@]}"; } >"$bld.log" 2>&1 ||
    { cat "$bld.log" >&2; return 1; }
}

cc=$mingw-gcc-posix
ar=$mingw-gcc-ar-posix
compile_static() { # <source> <library> <C file base names...>: a static library of those files
  local s=$1 lib=$2 f; shift 2
  for f in "$@"; do $cc -O2 -c "$s/$f.c" -o "$s/$f.o" & done
  wait
  (cd "$s" && $ar rcs "$deps/lib/$lib" "${@/%/.o}")
}
build_zlib() {
  local s; s=$(source_tree zlib)
  compile_static "$s" libz.a adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
    inffast inflate inftrees trees uncompr zutil
  install -m 644 "$s/zlib.h" "$s/zconf.h" "$deps/include/"
}
build_bzip2() {
  local s; s=$(source_tree bzip2)
  compile_static "$s" libbz2.a blocksort huffman crctable randtable compress decompress bzlib
  install -m 644 "$s/bzlib.h" "$deps/include/"
}
build_xz() { # liblzma alone (not the xz programs, whose resource compiler takes no blank in a path)
  local s; s=$(source_tree xz-utils)
  only="liblzma liblzma_Development" cross_cmake "$s" "$s/_build" -DBUILD_TESTING=OFF
}
build_zstd() {
  local s; s=$(source_tree libzstd)
  cross_cmake "$s/build/cmake" "$s/_build" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF \
    -DZSTD_BUILD_TESTS=OFF
}
build_webp() { # the library only (its encoder's sharpyuv code is part of it)
  local s; s=$(source_tree libwebp)
  cross_cmake "$s" "$s/_build" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
}
build_lerc() {
  local s; s=$(source_tree lerc)
  cross_cmake "$s" "$s/_build"
}
build_libdeflate() { # its own Makefile, which names the static library libdeflatestatic.lib for Windows
  local s; s=$(source_tree libdeflate)
  make -C "$s" -j "$jobs" CC="$cc" AR="$ar" libdeflatestatic.lib >"$s/_build.log" 2>&1 ||
    { cat "$s/_build.log" >&2; return 1; }
  install -m 644 "$s/libdeflatestatic.lib" "$deps/lib/libdeflate.a"
  install -m 644 "$s/libdeflate.h" "$deps/include/"
}
build_libpng() {
  local s; s=$(source_tree libpng1.6)
  cross_cmake "$s" "$s/_build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=ON -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON
  # The SSE2 row filters are compiled in.
  grep -q 'PNG_INTEL_SSE_OPT=1' "$s/_build/CMakeFiles/png_static.dir/flags.make" ||
    { echo "libpng was configured without its SSE code" >&2; return 1; }
}
build_libjpeg() { # the SIMD code is assembled by nasm; the build fails without it
  local s; s=$(source_tree libjpeg-turbo)
  cross_cmake "$s" "$s/_build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG7=OFF -DWITH_JPEG8=OFF
}
# Every codec of Debian's libtiff6 but JBIG, whose library (jbigkit) is under the GPL, which would
# bind our statically linked programs. Lerc's header declares its functions as DLL imports unless
# LERC_STATIC is defined.
tiff_codecs="LZMA ZSTD WEBP LERC ZIP LIBDEFLATE PIXARLOG JPEG OJPEG"
build_libtiff() {
  local s c; s=$(source_tree tiff)
  cross_cmake "$s" "$s/_build" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dtiff-deprecated=OFF -Dcxx=OFF -Djbig=OFF -Dlzma=ON -Dzstd=ON -Dwebp=ON -Dlerc=ON -Dlibdeflate=ON \
    -Dpixarlog=ON -Djpeg12=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -DCMAKE_C_FLAGS=-DLERC_STATIC
  # libtiff leaves out, silently, a codec whose library it did not find.
  for c in $tiff_codecs; do
    grep -qs "^#define ${c}_SUPPORT" "$s/_build/libtiff/tif_config.h" "$s/_build/libtiff/tiffconf.h" ||
      { echo "libtiff was configured without its $c codec" >&2; return 1; }
  done
}

build_googletest() { # from Debian's libgtest-dev and libgmock-dev sources
  rm -rf "$deps/src/googletest"
  cross_cmake /usr/src/googletest "$deps/src/googletest" -Dgtest_disable_pthreads=OFF
}

# The recipe of each dependency, written into its .done file: a folder built by an older recipe
# (an empty .done file counts as recipe 1) is built again. Raise a number when its build changes.
declare -A recipe=([zlib]=1 [bzip2]=1 [xz]=2 [zstd]=1 [webp]=1 [lerc]=1 [libdeflate]=1 [libpng]=2 [libjpeg]=2
                   [libtiff]=2 [googletest]=1)
mkdir -p "$deps/lib" "$deps/include"
for dep in zlib bzip2 xz zstd webp lerc libdeflate libpng libjpeg libtiff googletest; do
  done_file=$deps/.$dep.done
  if [ -f "$done_file" ]; then
    built=$(cat "$done_file")
    [ "${built:-1}" != "${recipe[$dep]}" ] || continue
  fi
  [ ${#apt_opts[@]} -gt 0 ] || [ $dep = googletest ] || fetch_sources
  echo "== building $dep for Windows"
  "build_$dep"
  echo "${recipe[$dep]}" >"$done_file"
done

# --- Build-time tools for this machine -----------------------------------------------------------
host=$out/host
cmake -S "$top" -B "$host" -DCMAKE_BUILD_TYPE=Release -DRK_BUILD_TESTS=OFF >/dev/null
cmake --build "$host" -j "$jobs" --target make_logos packwriter >/dev/null

# --- The system and its test programs for Windows -------------------------------------------------
cmake -S "$top" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DRK_WINDOWS_DEPS="$deps" \
  -DRK_HOST_TOOLS="$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$out" -j "$jobs" -- --no-print-directory 2>&1 |
  grep -Ev '^\[ *[0-9]+%\]|^(Consolidate compiler|Scanning dependencies)' || true
# Fail when the build failed (the filter above hides the exit status).
cmake --build "$out" -j "$jobs" >/dev/null
echo "Windows build: $out/launcher/stowpack.exe $out/wizard/setup.exe $out/installer/VantrySetup.exe"
