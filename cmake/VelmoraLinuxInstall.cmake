# Velmora as a Linux desktop program: what `cmake --install` puts where (under the prefix,
# /usr/local by default, /usr in the Debian package of cmake/VelmoraDebianPackage.cmake).
#
#   bin/                          velmora, velmora-sim, velmora-hidutil (found next to velmora)
#   share/applications/           the desktop entry, named by the bundle identifier
#   share/icons/hicolor/          the icon: scalable, and PNGs at the usual sizes
#   share/metainfo/               the AppStream metainfo
#   share/man/man1/               velmora(1), velmora-sim(1), velmora-hidutil(1)
#   share/doc/velmora/            copyright, changelog
#   lib/udev/rules.d/             the rule that grants the user at the seat the keyboards and uinput
#   lib/modules-load.d/           loads uinput at boot
include_guard(GLOBAL)
include(GNUInstallDirs)

set(VELMORA_APP_ID "com.user.Velmora")
set(_velmora_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_velmora_generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_velmora_generated})

install(TARGETS velmora velmora-sim velmora-hidutil RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${_velmora_linux}/${VELMORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/macos/Velmora.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELMORA_APP_ID}.svg)
# Rendered from the SVG by scripts/make-app-icon.sh.
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${_velmora_linux}/icons/${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VELMORA_APP_ID}.png)
endforeach()
configure_file(${_velmora_linux}/${VELMORA_APP_ID}.metainfo.xml.in
               ${_velmora_generated}/${VELMORA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_velmora_generated}/${VELMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Compressed as Debian keeps manual pages and changelogs (gzip -9n: no name, no time, so the
# same text gives the same bytes). Made at configure time; an edit configures again.
function(_velmora_gzip source target)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
foreach(page velmora velmora-sim velmora-hidutil)
  _velmora_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${_velmora_generated}/${page}.1.gz)
  install(FILES ${_velmora_generated}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${_velmora_linux}/debian/changelog.in ${_velmora_generated}/changelog @ONLY)
_velmora_gzip(${_velmora_generated}/changelog ${_velmora_generated}/changelog.gz)
install(FILES ${_velmora_linux}/debian/copyright ${_velmora_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

# udev and systemd read these folders under /usr (and /usr/local); they are the package's, not
# the administrator's, so /etc stays free for the administrator's own overrides.
install(FILES ${_velmora_linux}/70-velmora.rules DESTINATION lib/udev/rules.d)
install(FILES ${_velmora_linux}/velmora-modules-load.conf DESTINATION lib/modules-load.d
        RENAME velmora.conf)
