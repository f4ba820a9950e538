# vireon_module(NAME SOURCES ... [LINK ...]): a module of the program, a shared
# object that ProgramModule.h loads on first use. It is built into one folder of
# the build tree that every program of the build finds through its run path, and
# installed into the program's private folder of the library directory. Only its
# entry function is visible; it must be complete in itself (no symbol left for the
# program to provide).
function(vireon_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${VIREON_MODULE_BUILD_DIR}
                                           CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${M_LINK})
  # clang's sanitizer runtime lives in the program only, so a fuzzing build leaves
  # its symbols to the program.
  if(NOT VIREON_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION ${VIREON_MODULE_INSTALL_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
