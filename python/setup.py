"""The compiled module orbclone._core, built by the project's CMake from the
same sources as the program (the repository this folder belongs to), for
the Python that runs the build.  Needs CMake, a C++20 compiler and the
project's Debian packages (tools/install-deps --tests: pybind11-dev,
python3-dev among them); no network.
"""
import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    """Configures the repository with CMake and builds the module's target."""

    def build_extension(self, ext):
        if not (SOURCE / "CMakeLists.txt").is_file() or not (SOURCE / "src" / "python").is_dir():
            raise RuntimeError("orbclone: the module is built from the repository's sources; "
                               "%s holds none (install from the repository's python/ folder)" % SOURCE)
        build = Path(self.build_temp).resolve() / "cmake"
        cmake = os.environ.get("CMAKE", "cmake")
        subprocess.run([cmake, "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DORBCLONE_TESTS=OFF", "-DORBCLONE_BENCH=OFF",
                        "-DORBCLONE_PYTHON=" + sys.executable, "-DPython_EXECUTABLE=" + sys.executable],
                       check=True)
        subprocess.run([cmake, "--build", str(build), "--target", "orbclone_core",
                        "-j" + os.environ.get("ORBCLONE_BUILD_JOBS", "3")], check=True)
        built = sorted((build / "python" / "orbclone").glob("_core*.so"))
        if not built:
            raise RuntimeError("orbclone: CMake built no orbclone._core (is pybind11-dev installed?)")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(ext_modules=[Extension("orbclone._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
