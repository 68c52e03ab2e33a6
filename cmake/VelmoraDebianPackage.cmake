# The Debian package of the install of cmake/VelmoraLinuxInstall.cmake, made by CPack:
#
#   cmake --preset app && cmake --build --preset app && cpack --preset app
#
# gives build/app/velmora_VERSION_ARCH.deb. Its Depends come from the binaries (dpkg-shlibdeps);
# its maintainer scripts (packaging/linux/debian) have udev apply the rule and load uinput.
include_guard(GLOBAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${VELMORA_SHORT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora Developers")
set(CPACK_PACKAGE_CONTACT "Velmora Developers <dev@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "key remapper for the tray: keys, combinations, media keys")
# Each line a line of the control file's extended description (CPack does not wrap them).
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora keeps an ordered list of key mappings and applies the first enabled\n"
    "one that matches to every key event of the session: a key to another key,\n"
    "to a key with fixed modifiers, or blocked, with media keys as sources too.\n"
    "It lives in the tray and remaps every keyboard of the machine through evdev\n"
    "and uinput. Both Shift keys and Escape give them all back at once.\n"
    ".\n"
    "The package grants the user logged in at the seat read access to the\n"
    "keyboards and write access to /dev/uinput (a udev rule), and loads the\n"
    "uinput module at boot.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The media keycaps draw their pictures with it; without it they show plain glyphs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/linux/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/linux/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
