# vireon_part(NAME [GLOBS ...] [EXCLUDE ...] [LINK ...]): a static library of the
# .cpp files of the current folder that match GLOBS (default *.cpp), less EXCLUDE.
# A folder with headers only yields an interface library, so dependants still link.
# Every name given to LINK must be a target that exists or a library CMake can find:
# a misspelt or renamed part fails the build.
#
# Globs name files of the current folder only (no "/" in a pattern), so a part can
# never gather sources from another folder, such as the Qt folders of the shell.
function(vireon_part name)
  cmake_parse_arguments(P "" "" "GLOBS;EXCLUDE;LINK" ${ARGN})
  if(NOT P_GLOBS)
    set(P_GLOBS "*.cpp")
  endif()
  foreach(g ${P_GLOBS} ${P_EXCLUDE})
    if(g MATCHES "/")
      message(FATAL_ERROR "vireon_part(${name}): pattern \"${g}\" reaches outside ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
  endforeach()
  set(sources)
  foreach(g ${P_GLOBS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${g})
    list(APPEND sources ${found})
  endforeach()
  foreach(g ${P_EXCLUDE})
    file(GLOB drop CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${g})
    if(drop)
      list(REMOVE_ITEM sources ${drop})
    endif()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC vireon_common ${P_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE vireon_common ${P_LINK})
  endif()
endfunction()
