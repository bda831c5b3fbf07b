# Cross build of the Windows console program with mingw-w64 (Debian package
# g++-mingw-w64-x86-64), run and tested under Wine.
#
# The -posix compilers are used: their C++ library has std::mutex and
# std::condition_variable, which GoogleTest needs, and std::jthread, on
# which the program's --threads run.  Every executable is linked -static, so that it needs
# nothing beyond KERNEL32.dll, msvcrt.dll and bcrypt.dll (the system's
# SHA-256), all parts of Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORBCLONE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORBCLONE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORBCLONE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORBCLONE_MINGW_TRIPLET}-windres)

# Libraries and headers come from the mingw sysroot only; programs (the
# code generators CMake may run) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ORBCLONE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and gtest_discover_tests run the .exe files under Wine, through
# tools/wine-run, with a Wine prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run --prefix=${CMAKE_BINARY_DIR}/wineprefix)
