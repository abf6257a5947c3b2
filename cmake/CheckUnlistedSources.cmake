# cmake -DROOT=<source root> -DFOLDERS="<folder;...>" -DBUILT=<file> -P CheckUnlistedSources.cmake
# Fails, naming each file, when a .cpp or .c under FOLDERS (subfolders
# included) is not among the sources listed in BUILT (one absolute path a
# line): an area takes the sources of the folders it lists, so a source in a
# folder that no area lists would be left out of the build without a word.

cmake_policy(VERSION 3.25)

file(STRINGS ${BUILT} built)
set(globs "")
foreach(d IN LISTS FOLDERS)
  list(APPEND globs ${ROOT}/${d}/*.cpp ${ROOT}/${d}/*.c)
endforeach()
file(GLOB_RECURSE files ${globs})
set(bad "")
foreach(f IN LISTS files)
  get_filename_component(real ${f} REALPATH)
  if(NOT real IN_LIST built)
    file(RELATIVE_PATH rel ${ROOT} ${f})
    list(APPEND bad ${rel})
  endif()
endforeach()
if(bad)
  list(JOIN bad "\n  " bad)
  message(FATAL_ERROR "Engine sources that no area (or other target) compiles; list their folder in an area of the top CMakeLists.txt:\n  ${bad}")
endif()
