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

# The manual page is orvane-admin's own --help, so the two never disagree.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(ORVANE_ADMIN_MAN ${CMAKE_BINARY_DIR}/share/man/man1/orvane-admin.1)
  add_custom_command(OUTPUT ${ORVANE_ADMIN_MAN}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
                     COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
                             --version-string=${PROJECT_VERSION}
                             "--name=set up and look after the OrvaneManager databases and settings"
                             --output=${ORVANE_ADMIN_MAN} $<TARGET_FILE:orvane-admin>
                     DEPENDS orvane-admin
                     VERBATIM)
  add_custom_target(orvane_admin_man ALL DEPENDS ${ORVANE_ADMIN_MAN})
  install(FILES ${ORVANE_ADMIN_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: orvane-admin's manual page is not built")
endif()

set(CPACK_PACKAGE_NAME orvane-manager)
set(CPACK_PACKAGE_VENDOR Vantora)
set(CPACK_PACKAGE_CONTACT "Vantora <suporte@vantora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Support requests, work time and calls for IT technicians")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries the programs link against are found by dpkg-shlibdeps; what they only start or
# load at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus, libqt6sql6-sqlite, libqt6svg6, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, freerdp2-x11, libqt6sql6-odbc, tdsodbc")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
set(CPACK_GENERATOR DEB)
include(CPack)
