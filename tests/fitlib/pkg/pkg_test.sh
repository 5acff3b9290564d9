#!/usr/bin/env bash
# pkg_test.sh - installs fitlib into temporary prefixes and checks what a user of the installed
# library sees: the exported symbols, and C and C++ programs built against the prefix alone.
#
#   pkg_test.sh install-tree   <build dir> <config> <prefix>
#   pkg_test.sh install-shared <fitlib source dir> <build dir> <prefix>
#   pkg_test.sh symbols        <prefix> <header>
#   pkg_test.sh consumer       <cmake-c|cmake-cxx|pkg-config> <prefix> <work dir>
#
# Tools come from the environment: CMAKE, CC, CXX, PKG_CONFIG, NM, READELF; CONSUMER_FLAGS is added
# to the consumers' compile and link lines (the sanitizer flags of a sanitized build tree).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
CMAKE=${CMAKE:-cmake}
CC=${CC:-cc}
CXX=${CXX:-c++}
PKG_CONFIG=${PKG_CONFIG:-pkg-config}
NM=${NM:-nm}
READELF=${READELF:-readelf}
CONSUMER_FLAGS=${CONSUMER_FLAGS:-}

fail() { echo "FAIL: $*" >&2; exit 1; }

# The one shared library file (not a link) of an installed prefix, or nothing.
shared_library() { find "$1" -name 'libfitlib.so.*.*.*' -type f | head -n 1; }

install_tree() {
    local build=$1 config=$2 prefix=$3
    rm -rf "$prefix"
    "$CMAKE" --install "$build" --config "$config" --component fitlib --prefix "$prefix"
    [ -f "$prefix/include/fitlib/fitlib.h" ] || fail "no header installed"
    find "$prefix" -name fitlibConfig.cmake | grep -q . || fail "no CMake package installed"
    find "$prefix" -name fitlibConfigVersion.cmake | grep -q . || fail "no CMake version file installed"
    find "$prefix" -name fitlib.pc | grep -q . || fail "no fitlib.pc installed"
}

install_shared() {
    local source=$1 build=$2 prefix=$3
    # Configured apart from the project so that it carries none of the project's test-only flags
    # (sanitizers, the heap watch): this is the library as a user builds it.
    "$CMAKE" -S "$source" -B "$build" -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER="$CC" -DCMAKE_C_FLAGS="-Werror" >/dev/null
    "$CMAKE" --build "$build" -j 2 >/dev/null
    rm -rf "$prefix"
    "$CMAKE" --install "$build" --prefix "$prefix" >/dev/null
    local lib
    lib=$(shared_library "$prefix")
    [ -n "$lib" ] || fail "no shared library installed in $prefix"
    [ -L "$(dirname "$lib")/libfitlib.so" ] || fail "no development link libfitlib.so"
    find "$prefix" -name fitlib.py | grep -q . || fail "no Python module installed"
    echo "installed $lib"
}

# Names of the routines still being written on other branches: declared in the header, not yet
# defined. Remove a name here when its routine lands; the test reports names that have landed.
EXPECTED_MISSING=(
)

symbols() {
    local prefix=$1 header=$2 lib work
    lib=$(shared_library "$prefix")
    [ -n "$lib" ] || fail "no shared library in $prefix"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN

    # The SONAME carries the major version, so programs keep running across compatible updates.
    local major soname
    major=$(sed -nE 's/^#define FITLIB_VERSION_MAJOR +([0-9]+).*/\1/p' "$header")
    soname=$("$READELF" -d "$lib" | sed -nE 's/.*\(SONAME\).*\[(.*)\].*/\1/p')
    [ "$soname" = "libfitlib.so.$major" ] || fail "SONAME is '$soname', expected libfitlib.so.$major"

    # Every routine the header marks FITLIB_API; the name is the identifier before the first '('.
    grep -E '^FITLIB_API' "$header" |
        sed -E 's/^FITLIB_API[^(]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*\(.*/\1/' |
        sort -u >"$work/declared"
    [ -s "$work/declared" ] || fail "no FITLIB_API declarations found in $header"
    # Everything the library defines in its dynamic symbol table, of any kind (code or data).
    "$NM" -D --defined-only "$lib" | awk 'NF >= 3 { print $3 }' | sed 's/@.*//' | sort -u >"$work/exported"
    printf '%s\n' "${EXPECTED_MISSING[@]}" | sort -u >"$work/missing"

    local status=0 extra absent landed
    extra=$(comm -13 "$work/declared" "$work/exported")
    if [ -n "$extra" ]; then
        echo "exported but not declared in the header:" $extra >&2
        status=1
    fi
    absent=$(comm -23 "$work/declared" "$work/exported" | comm -23 - "$work/missing")
    if [ -n "$absent" ]; then
        echo "declared but not exported:" $absent >&2
        status=1
    fi
    landed=$(comm -12 "$work/missing" "$work/exported")
    [ -z "$landed" ] || echo "listed as missing but now exported (drop them from the list):" $landed
    echo "$(wc -l <"$work/declared") declared, $(wc -l <"$work/exported") exported," \
        "$(comm -23 "$work/declared" "$work/exported" | wc -l) not yet written"
    [ "$status" = 0 ] || fail "exported symbols differ from the header's routines"
}

consumer() {
    local kind=$1 prefix=$2 work=$3
    rm -rf "$work"
    mkdir -p "$work"
    local exe="$work/consumer" libdir
    case $kind in
        cmake-c | cmake-cxx)
            local source=$here/consumer_c
            [ "$kind" = cmake-cxx ] && source=$here/consumer_cxx
            # Only the prefix may supply the package: no registries, no other search roots.
            local -a find_args=(-DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
                -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF -DCMAKE_C_COMPILER="$CC"
                -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_C_FLAGS="$CONSUMER_FLAGS"
                -DCMAKE_CXX_FLAGS="$CONSUMER_FLAGS" -DCMAKE_EXE_LINKER_FLAGS="$CONSUMER_FLAGS")
            "$CMAKE" --no-warn-unused-cli -S "$source" -B "$work/build" "${find_args[@]}" >"$work/configure.log" ||
                { cat "$work/configure.log"; fail "configuring the $kind consumer"; }
            local found
            found=$(sed -nE 's/^fitlib_DIR:PATH=(.*)/\1/p' "$work/build/CMakeCache.txt")
            case $found in "$prefix"/*) ;; *) fail "fitlib package found at '$found', not in $prefix" ;; esac
            "$CMAKE" --build "$work/build" >"$work/build.log" 2>&1 ||
                { cat "$work/build.log"; fail "building the $kind consumer"; }
            exe="$work/build/consumer"
            # The version file must turn away a request for another major version.
            if "$CMAKE" --no-warn-unused-cli -S "$source" -B "$work/build-v2" "${find_args[@]}" -DFITLIB_WANTED_VERSION=2.0 \
                >/dev/null 2>&1; then
                fail "find_package(fitlib 2.0) accepted a $(sed -nE 's/.*PACKAGE_VERSION "(.*)".*/\1/p' \
                    "$(find "$prefix" -name fitlibConfigVersion.cmake)") package"
            fi
            libdir=""
            ;;
        pkg-config)
            local pcdir
            pcdir=$(dirname "$(find "$prefix" -name fitlib.pc | head -n 1)")
            export PKG_CONFIG_LIBDIR="$pcdir" PKG_CONFIG_PATH=""
            local version flags
            version=$("$PKG_CONFIG" --modversion fitlib)
            "$PKG_CONFIG" --atleast-version=1.0 fitlib || fail "pkg-config: version $version below 1.0"
            flags=$("$PKG_CONFIG" --cflags --libs fitlib)
            echo "pkg-config fitlib $version: $flags"
            # shellcheck disable=SC2086 # the flags are a list of words
            "$CC" -std=c11 -pedantic-errors -Wall -Wextra -Werror $CONSUMER_FLAGS \
                "$here/consumer_c/consumer.c" -o "$exe" $flags -DFITLIB_PACKAGE_VERSION="\"$version\""
            libdir=$("$PKG_CONFIG" --variable=libdir fitlib)
            ;;
        *) fail "unknown consumer kind $kind" ;;
    esac
    # A shared install must be the copy the program runs with.
    if [ -n "$(shared_library "$prefix")" ]; then
        local resolved
        resolved=$(LD_LIBRARY_PATH="$libdir" ldd "$exe" | awk '/libfitlib/ { print $3 }')
        [ -n "$resolved" ] || fail "the consumer does not load libfitlib"
        case $(readlink -f "$resolved") in
            "$(readlink -f "$prefix")"/*) ;;
            *) fail "the consumer loads $resolved, not the library in $prefix" ;;
        esac
    fi
    LD_LIBRARY_PATH="$libdir" "$exe"
}

command=${1:-}
shift || true
case $command in
    install-tree) install_tree "$@" ;;
    install-shared) install_shared "$@" ;;
    symbols) symbols "$@" ;;
    consumer) consumer "$@" ;;
    *) fail "usage: pkg_test.sh install-tree|install-shared|symbols|consumer ..." ;;
esac
