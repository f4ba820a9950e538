# Installation and the Debian package `vireon` (CPack, `make package`).
#
# Installed: the programs vireon, vireon-cli and vireon-uninstall, the helper
# vireon-render (libexec), libvexa with its soname, the desktop entry, the icon in
# the hicolor theme (SVG and PNG sizes), the AppStream metadata, manual pages made
# from each program's --help, the copyright file, the Debian changelog and the
# sample recordings as examples. Installed programs carry no RPATH: libvexa is
# found in the system's library folder.
#
# The only maintainer scripts are CPack's calls of ldconfig after installing and
# removing: removal never touches a user's data directory or database.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(vireon_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(vireon_generated_dir ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${vireon_generated_dir})
set(vireon_docdir ${CMAKE_INSTALL_DATADIR}/doc/vireon)

# --- programs and the library -------------------------------------------------
# A shared library is not a program: mode 0644. No development link and no
# header: nothing outside this package builds against libvexa.
install(TARGETS vexa LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS vireon-cli vireon-uninstall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vireon)
  install(TARGETS vireon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# vireon-cli runs it for reports and pictures: it looks beside itself, then here.
if(TARGET vireon-render)
  install(TARGETS vireon-render RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vireon)
endif()

# --- documentation ------------------------------------------------------------
set(VIREON_DEB_RELEASE 1)
set(VIREON_DEB_VERSION ${PROJECT_VERSION}-${VIREON_DEB_RELEASE})
set(DEB_VERSION ${VIREON_DEB_VERSION})
configure_file(${vireon_packaging_dir}/changelog.Debian.in ${vireon_generated_dir}/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${vireon_generated_dir}/changelog.Debian.gz
  COMMAND gzip -9n -f -k ${vireon_generated_dir}/changelog.Debian
  DEPENDS ${vireon_generated_dir}/changelog.Debian
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
set(vireon_package_files ${vireon_generated_dir}/changelog.Debian.gz)
install(FILES ${vireon_packaging_dir}/copyright ${vireon_generated_dir}/changelog.Debian.gz
        DESTINATION ${vireon_docdir})
file(GLOB vireon_sample_files ${PROJECT_SOURCE_DIR}/samples/mitdb-*)
install(FILES ${vireon_sample_files} ${PROJECT_SOURCE_DIR}/samples/README.md
        DESTINATION ${vireon_docdir}/examples)

# Manual pages from --help (help2man), compressed as Debian wants them. Not in
# sanitizer builds, whose programs are not for installing.
find_program(VIREON_HELP2MAN help2man)
set(VIREON_MANUAL_PAGES_BUILT OFF)
if(VIREON_HELP2MAN AND NOT VIREON_SANITIZE AND NOT VIREON_FUZZ)
  set(VIREON_MANUAL_PAGES_BUILT ON)
  # The date of the pages: the release's, so that a rebuild gives the same pages.
  set(vireon_release_epoch 1717243200)  # 2024-06-01, as in changelog.Debian.in
  set(vireon_manual_programs vireon-cli vireon-uninstall)
  set(vireon-cli_manual_name "command line of the Vireon ECG and heart rate variability analysis")
  set(vireon-uninstall_manual_name "remove the installed Vireon package")
  if(TARGET vireon)
    list(APPEND vireon_manual_programs vireon)
    set(vireon_manual_name "download handheld ECG recordings and analyse heart rate variability")
  endif()
  foreach(program IN LISTS vireon_manual_programs)
    set(page ${vireon_generated_dir}/${program}.1)
    # Without a display the desktop program prints its help on Qt's offscreen platform.
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen SOURCE_DATE_EPOCH=${vireon_release_epoch}
              ${VIREON_HELP2MAN} --no-info --section=1
              "--name=${${program}_manual_name}" --version-string=${PROJECT_VERSION}
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9n -f ${page}
      DEPENDS ${program}
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND vireon_package_files ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "Packaging: no manual pages (help2man missing, or a sanitizer build)")
endif()

# --- desktop integration ------------------------------------------------------
set(VIREON_ICON_PNGS_BUILT OFF)
if(TARGET vireon)
  install(FILES ${vireon_packaging_dir}/vireon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${vireon_packaging_dir}/vireon.metainfo.xml ${vireon_generated_dir}/org.vireon.vireon.metainfo.xml
                 @ONLY)
  install(FILES ${vireon_generated_dir}/org.vireon.vireon.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${vireon_packaging_dir}/vireon.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # PNG sizes for desktops and menus that do not draw SVG.
  find_program(VIREON_RSVG_CONVERT rsvg-convert)
  if(VIREON_RSVG_CONVERT)
    set(VIREON_ICON_PNGS_BUILT ON)
    foreach(size 16 24 32 48 64 128 256)
      set(png ${vireon_generated_dir}/icons/${size}x${size}/vireon.png)
      add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${vireon_generated_dir}/icons/${size}x${size}
        COMMAND ${VIREON_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
                ${vireon_packaging_dir}/vireon.svg
        DEPENDS ${vireon_packaging_dir}/vireon.svg
        COMMENT "Drawing the ${size}x${size} icon"
        VERBATIM)
      list(APPEND vireon_package_files ${png})
      install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  else()
    message(STATUS "Packaging: no PNG icons (rsvg-convert missing)")
  endif()
endif()

add_custom_target(vireon_package_files ALL DEPENDS ${vireon_package_files})

# --- the Debian package -------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vireon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vireon developers")
set(CPACK_PACKAGE_CONTACT "Vireon developers <vireon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "handheld ECG download and heart rate variability analysis")
# One text line per description line: lintian wants them below 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Vireon downloads the recordings of the Vireon 3.0 Handheld ECG over its
USB-to-serial cable, turns each one into a cleaned ECG, a list of heartbeats
and a series of RR intervals, and computes heart rate variability measures
(time domain, Poincare plot, detrending, FFT and autoregressive spectra).
Users and their recordings are kept in a local SQLite database.

The package holds the desktop program vireon, the command line vireon-cli for
scripts, the uninstaller vireon-uninstall and the signal library libvexa.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VIREON_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The library dependencies are computed by dpkg-shlibdeps. libvexa gets a shlibs
# entry and the ldconfig trigger that lintian asks for, as control files of our
# own; CPack adds postinst and postrm scripts that run ldconfig.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${CMAKE_INSTALL_LIBDIR})
get_target_property(vexa_soversion vexa SOVERSION)
file(WRITE ${vireon_generated_dir}/control/shlibs "libvexa ${vexa_soversion} vireon (>= ${PROJECT_VERSION})\n")
file(WRITE ${vireon_generated_dir}/control/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${vireon_generated_dir}/control/shlibs ${vireon_generated_dir}/control/triggers)
# Programs started at run time, which dpkg-shlibdeps cannot see: curl for the
# upload, xdg-utils (xdg-open, xdg-email) for opening exports and the mail
# composer, pkexec for the uninstaller's password prompt. Each serves one
# feature, so they are recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "curl, xdg-utils, pkexec")

include(CPack)
