# What an installed OrvaneManager needs besides its programs, laid out as the file-system
# hierarchy expects, and the Debian package made of it (cpack -G DEB).
include(GNUInstallDirs)

set(ORVANE_APP_ID org.vantora.OrvaneManager)

install(FILES ${CMAKE_SOURCE_DIR}/share/applications/${ORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/share/metainfo/${ORVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/share/icons/orvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ORVANE_APP_ID}.svg)
foreach(size 48x48 256x256)
  install(FILES ${CMAKE_SOURCE_DIR}/share/icons/hicolor/${size}/apps/${ORVANE_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()

# Manual pages go out compressed as Debian wants them (gzip -9n: no name or time inside,
# so the same sources give the same package).
find_program(GZIP gzip REQUIRED)
set(ORVANE_MAN_DIR ${CMAKE_BINARY_DIR}/share/man/man1)
set(ORVANE_MAN_SOURCE ${CMAKE_SOURCE_DIR}/share/man)
configure_file(${ORVANE_MAN_SOURCE}/OrvaneManager.1 ${ORVANE_MAN_DIR}/OrvaneManager.1 @ONLY)
# orvane-admin's page is made from its own --help, so the two never disagree.
add_custom_command(OUTPUT ${ORVANE_MAN_DIR}/orvane-admin.1
                   COMMAND sh -c "\"$1\" --help | awk -v version=$2 -v \"summary=$3\" -f \"$4\" >\"$5\""
                           sh $<TARGET_FILE:orvane-admin> ${PROJECT_VERSION}
                           "set up and look after the OrvaneManager databases and settings"
                           ${ORVANE_MAN_SOURCE}/help2roff.awk ${ORVANE_MAN_DIR}/orvane-admin.1
                   DEPENDS orvane-admin ${ORVANE_MAN_SOURCE}/help2roff.awk
                   VERBATIM)
set(ORVANE_MAN_PAGES)
foreach(page OrvaneManager.1 orvane-admin.1)
  add_custom_command(OUTPUT ${ORVANE_MAN_DIR}/${page}.gz
                     COMMAND ${GZIP} -9nf -k ${ORVANE_MAN_DIR}/${page}
                     DEPENDS ${ORVANE_MAN_DIR}/${page}
                     VERBATIM)
  list(APPEND ORVANE_MAN_PAGES ${ORVANE_MAN_DIR}/${page}.gz)
endforeach()
add_custom_target(orvane_man_pages ALL DEPENDS ${ORVANE_MAN_PAGES})
install(FILES ${ORVANE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What Debian asks of every package's documentation folder.
set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvane-manager)
configure_file(${CMAKE_SOURCE_DIR}/share/doc/changelog.in ${CMAKE_BINARY_DIR}/share/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/share/doc/changelog.gz
                   COMMAND ${GZIP} -9nf -k ${CMAKE_BINARY_DIR}/share/doc/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/share/doc/changelog
                   VERBATIM)
add_custom_target(orvane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/share/doc/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/share/doc/copyright ${CMAKE_BINARY_DIR}/share/doc/changelog.gz
        DESTINATION ${ORVANE_DOC_DIR})

# lintian, run by the package test, fails on any error or warning. What it accepts: systemd
# user units in lib/systemd/user; a loadable module (SQLite extension) in a folder of our own
# below the library folder (${CMAKE_INSTALL_LIBDIR}/orvane, not share/), with libc among its
# NEEDED libraries; cpack strips every program and module into the -dbgsym package. Every
# program in bin/ needs a manual page; helpers go to libexec/orvane.
set(CPACK_PACKAGE_NAME orvane-manager)
set(CPACK_PACKAGE_VENDOR Vantora)
set(CPACK_PACKAGE_CONTACT "Vantora <suporte@vantora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Support requests, work time and calls for IT technicians")
# The extended description under the summary; cpack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "OrvaneManager is the desktop client of an IT-support company's technicians:
request queues, the request editor, a work counter, the call log of an ISDN
call server, e-mail reports, letters, remote assistance and customer records.

Its data lives in an embedded SQLite database on the machine, or on a
PostgreSQL or SQL Server server shared by several workstations. The error
reporter Faultline is started by the session bus when a procedure fails.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The programs ship stripped; their debug information goes into orvane-manager-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Libraries the programs link against are found by dpkg-shlibdeps; what they only start or
# load at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus, libqt6sql6-sqlite, libqt6svg6, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, freerdp2-x11, libqt6sql6-odbc, tdsodbc, postgresql-client, sqlite3")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
set(CPACK_GENERATOR DEB)
include(CPack)
