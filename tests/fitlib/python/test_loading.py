"""How the module finds, checks and reports on the shared library, and how it reports failures."""

import os
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

import fitlib


def header_version():
    header = os.path.join(os.environ["FITLIB_TEST_PREFIX"], "include", "fitlib", "fitlib.h")
    with open(header) as f:
        text = f.read()
    return tuple(int(re.search(r"#define FITLIB_VERSION_%s +(\d+)" % part, text).group(1))
                 for part in ("MAJOR", "MINOR", "PATCH"))


def test_version_of_the_library_matches_the_installed_header():
    assert fitlib.version() == header_version()
    assert fitlib.__version__ == "%d.%d.%d" % header_version()


def test_installed_module_finds_the_library_of_its_own_prefix():
    prefix = os.path.realpath(os.environ["FITLIB_TEST_PREFIX"])
    assert os.path.realpath(fitlib.library_path()).startswith(prefix + os.sep)


def run_isolated(tmp_path, env_library, code="import fitlib; print(fitlib.library_path())"):
    """Imports a lone copy of the module (no library beside it) in a fresh interpreter."""
    shutil.copy(fitlib.__file__, tmp_path / "fitlib.py")
    env = {k: v for k, v in os.environ.items() if k not in ("FITLIB_LIBRARY", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(tmp_path)
    if env_library is not None:
        env["FITLIB_LIBRARY"] = str(env_library)
    return subprocess.run([sys.executable, "-c", code], cwd=str(tmp_path), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)


@pytest.mark.parametrize("as_directory", [False, True])
def test_environment_variable_names_the_library_file_or_its_directory(tmp_path, as_directory):
    library = os.path.realpath(fitlib.library_path())
    target = os.path.dirname(library) if as_directory else library
    result = run_isolated(tmp_path, target)
    assert result.returncode == 0, result.stderr
    assert os.path.realpath(result.stdout.strip()) == library


def test_failure_to_load_lists_every_path_tried(tmp_path):
    result = run_isolated(tmp_path, None)
    if result.returncode == 0:
        pytest.skip("a fitlib library is installed on the system path: %s" % result.stdout.strip())
    message = result.stderr
    assert "LibraryNotFoundError" in message and "tried:" in message
    assert str(tmp_path / "libfitlib.so.1") in message  # next to the module
    assert "installed prefix" in message
    assert "system search path" in message
    assert "FITLIB_LIBRARY" in message


def test_a_bad_environment_variable_is_reported_and_not_replaced_by_another_copy(tmp_path):
    # Even with a good library beside the module, a FITLIB_LIBRARY that does not load is an error.
    libm = subprocess.run([sys.executable, "-c", "import ctypes.util; print(ctypes.util.find_library('m'))"],
                          stdout=subprocess.PIPE, universal_newlines=True).stdout.strip()
    shutil.copy(os.path.realpath(fitlib.library_path()), tmp_path / "libfitlib.so.1")
    for bogus, reason in [(tmp_path / "nowhere" / "libfitlib.so.1", "no such file"),
                          (libm, "not a fitlib library")]:
        result = run_isolated(tmp_path, bogus)
        assert result.returncode != 0, result.stdout
        message = result.stderr
        assert "LibraryNotFoundError" in message
        assert str(bogus) in message and reason in message
        assert "next to the module" not in message


def test_errors_carry_status_meaning_and_routine():
    with pytest.raises(fitlib.FitlibError) as caught:
        fitlib.intersect_line_2d((1.0, 0.0, -1.0), (2.0, 0.0, -5.0))
    assert caught.value.status == -100
    assert caught.value.meaning == "degenerate geometry"
    assert caught.value.routine == "IntersectLine2D"
    assert str(caught.value) == "-100 degenerate geometry"


@pytest.mark.parametrize("status,text", [
    (-1, "-1 out of memory"), (-2, "-2 bad argument"), (-110, "-110 singular matrix"),
    (-111, "-111 eigenvalue iteration did not converge"), (-112, "-112 decomposition not possible"),
    (-113, "-113 matrix not positive definite"), (-130, "-130 robust weighting failed"),
    (-131, "-131 ellipse constraint not met"), (-132, "-132 ellipsoid constraint not met"),
    (-133, "-133 quadric classification test failed"), (-7, "-7 unknown status"),
])
def test_every_status_has_its_meaning(status, text):
    assert str(fitlib.FitlibError(status)) == text


def test_error_prints_as_the_status_and_meaning_when_uncaught(tmp_path):
    code = textwrap.dedent("""
        import fitlib
        fitlib.solve_linear([[1.0, 2.0], [2.0, 4.0]], [1.0, 2.0])
    """)
    result = subprocess.run([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            universal_newlines=True)
    assert result.returncode != 0
    assert result.stderr.strip().splitlines()[-1] == "fitlib.FitlibError: -110 singular matrix"


def test_an_interpreter_without_numpy_is_told_which_one_has_it(tmp_path):
    # A numpy entry of None in sys.modules makes "import numpy" fail as if it were not installed.
    code = "import sys; sys.modules['numpy'] = None; import fitlib"
    result = run_isolated(tmp_path, None, code)
    assert result.returncode != 0
    assert "fitlib needs NumPy" in result.stderr
    assert "/usr/bin/python3" in result.stderr
