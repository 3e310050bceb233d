#!/usr/bin/env bash
# Installs what building lfsim needs and a machine lacks, and nothing else.
#
#   scripts/dependencies.sh [program] [tests] [checked] [bench] [web] [python]
#
#   program  the compiler, CMake and the libraries lfsim is built with (the default)
#   tests    GoogleTest, for the test suite
#   checked  clang 14 with its sanitizer and libFuzzer runtimes, for the checked build
#   bench    Google Benchmark, for the kernel benchmarks
#   web      emscripten (with Debian's acorn for its optimiser), Node and npm, Chromium for the
#            page's test and cpp-httplib for lfsim serve: the design page (-DLFSIM_WEB=ON); its npm packages come from
#            web/package-lock.json through npm ci when it is built
#   python   Debian's Python with pybind11, NumPy, pytest and dask.distributed, for the Python module
#
# On Debian and its derivatives the missing packages are installed with apt-get (through sudo
# when not run as root). Elsewhere the script names the packages and exits with status 1, so
# that a set-up command stops before the build fails on a missing header.
set -euo pipefail

program=(cmake make g++ libeigen3-dev libtomlplusplus-dev libpugixml-dev libnlopt-cxx-dev libsndfile1-dev)
tests=(libgtest-dev)
checked=(clang-14 libclang-rt-14-dev)
bench=(libbenchmark-dev)
# npm comes with some builds of Node (NodeSource's); Debian's Node needs its own package.
web=(emscripten node-acorn nodejs chromium libcpp-httplib-dev)
command -v npm >/dev/null 2>&1 || web+=(npm)
python=(python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest python3-distributed)

wanted=()
[ $# -gt 0 ] || set -- program
for group in "$@"; do
  case "$group" in
    program) wanted+=("${program[@]}") ;;
    tests) wanted+=("${program[@]}" "${tests[@]}") ;;
    checked) wanted+=("${program[@]}" "${checked[@]}") ;;
    bench) wanted+=("${program[@]}" "${bench[@]}") ;;
    web) wanted+=("${program[@]}" "${web[@]}") ;;
    python) wanted+=("${program[@]}" "${python[@]}") ;;
    *) echo "dependencies.sh: unknown group '$group'; the groups are program, tests, checked, bench, web and python" >&2; exit 2 ;;
  esac
done

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "dependencies.sh: this is not a Debian-based system; install the equivalents of these Debian packages, then run the command again:" >&2
  printf '  %s\n' "${wanted[@]}" | sort -u >&2
  exit 1
fi

missing=()
for pkg in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "dependencies.sh: these packages are missing and installing them needs root: ${missing[*]}" >&2
    echo "dependencies.sh: run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "dependencies.sh: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
