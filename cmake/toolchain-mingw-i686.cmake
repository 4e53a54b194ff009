# Cross build for Windows on 32-bit x86 with Debian's mingw-w64, POSIX
# thread model (std::thread over winpthreads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(FILA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FILA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FILA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FILA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FILA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in (libgcc, libstdc++, winpthreads), so that the
# executable runs with no DLL beside it, only those of the system.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
