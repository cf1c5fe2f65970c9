# Cross-compiling for Windows x64 with Debian's MinGW-w64 GCC. The posix thread model: the win32
# one has no std::thread or std::mutex. Qt for MinGW is given as CMAKE_PREFIX_PATH; its host tools
# (moc, rcc, uic, lrelease) are Debian's own Qt, QT_HOST_PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(tarvonix_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tarvonix_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tarvonix_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tarvonix_mingw}-windres)
set(CMAKE_AR /usr/bin/${tarvonix_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${tarvonix_mingw}-ranlib CACHE FILEPATH "")

# Libraries and packages only from the MinGW tree and the Qt prefixes; programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${tarvonix_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# What the build runs of its own making (the test listing and the tests) runs under Wine, its
# output handed on once the program has ended (see run-under-wine).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine)
