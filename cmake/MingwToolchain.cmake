# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix
# thread model: std::thread and std::mutex need it). Used for Qt itself
# (scripts/windows-qt) and for this project's Windows programs
# (scripts/windows). NVQ_QT_PREFIX, when set, is the cross-built Qt: it is
# searched like the MinGW root, since find_package looks only under the
# find roots.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NVQ_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NVQ_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NVQ_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${NVQ_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NVQ_MINGW_TRIPLET})
if(DEFINED NVQ_QT_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${NVQ_QT_PREFIX})
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NVQ_QT_PREFIX)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
