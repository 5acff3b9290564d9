#!/usr/bin/env bash
# run_pytest.sh - runs the Python module's tests with the first interpreter that can import both
# NumPy and pytest (another Python without them may come first on PATH), against the module and
# shared library installed in FITLIB_TEST_PREFIX. Exits 77 (skipped) when no interpreter fits.
#
#   run_pytest.sh <tests dir>        environment: FITLIB_TEST_PREFIX, optionally POLYREG_TEST_PYTHON
set -euo pipefail
tests=$1
prefix=${FITLIB_TEST_PREFIX:?set FITLIB_TEST_PREFIX to the installed fitlib prefix}

candidates=()
[ -n "${POLYREG_TEST_PYTHON:-}" ] && candidates+=("$POLYREG_TEST_PYTHON")
candidates+=(python3 /usr/bin/python3 /usr/local/bin/python3 python)
python=""
for candidate in "${candidates[@]}"; do
    if command -v "$candidate" >/dev/null 2>&1 &&
        "$candidate" -c 'import sys, numpy, pytest; sys.exit(sys.version_info < (3, 6))' >/dev/null 2>&1; then
        python=$(command -v "$candidate")
        break
    fi
    echo "not using $candidate: missing, too old, or without numpy and pytest"
done
if [ -z "$python" ]; then
    echo "SKIPPED: no Python interpreter with numpy and pytest (Debian: apt-get install python3-numpy python3-pytest)"
    exit 77
fi

module=$(find "$prefix" -name fitlib.py -print -quit)
[ -n "$module" ] || { echo "no fitlib.py installed under $prefix"; exit 1; }
echo "python: $python ($("$python" --version 2>&1)); module: $module"

export PYTHONPATH="$(dirname "$module")${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONDONTWRITEBYTECODE=1
# The installed module must find its library by itself; an inherited override would hide that.
unset FITLIB_LIBRARY
cd "$tests"
exec "$python" -m pytest -q -p no:cacheprovider -o addopts="" -o python_files="test_*.py" "$tests"
