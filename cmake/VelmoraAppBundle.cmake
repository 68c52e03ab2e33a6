# Velmora.app: the program as a macOS application bundle. Its own Info.plist makes it a
# menu-bar app (LSUIElement: no Dock icon, no main menu of its own) with the bundle identifier,
# the minimum system version and the versions of the build settings; the icon goes into
# Resources. velmora-sim is built beside the bundle, in the same bin folder, for developers.
#
# The bundle in the build tree uses Homebrew's Qt where it lies. `cmake --install` makes the
# self-contained one: it copies the bundle to the prefix, brings Qt's frameworks and plugins in
# (Qt's deployment script, which runs macdeployqt) and then signs it, since deploying rewrites
# the binaries and with them their signatures.
set(_velmora_bundle_resources ${PROJECT_SOURCE_DIR}/resources/macos)
configure_file(${_velmora_bundle_resources}/Info.plist.in
               ${CMAKE_BINARY_DIR}/generated/Info.plist @ONLY)

target_sources(velmora PRIVATE ${_velmora_bundle_resources}/Velmora.icns)
set_source_files_properties(${_velmora_bundle_resources}/Velmora.icns
  TARGET_DIRECTORY velmora
  PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
set_target_properties(velmora PROPERTIES
  MACOSX_BUNDLE TRUE
  MACOSX_BUNDLE_INFO_PLIST ${CMAKE_BINARY_DIR}/generated/Info.plist
  MACOSX_BUNDLE_GUI_IDENTIFIER ${VELMORA_BUNDLE_IDENTIFIER}
  OUTPUT_NAME Velmora)

# "-" signs ad hoc: the bundle runs and keeps one identity for the system until it is rebuilt.
# A signing identity from the keychain ("Developer ID Application: ...") signs it for real, with
# the hardened runtime, and the system then knows it by that identity across rebuilds.
set(VELMORA_CODESIGN_IDENTITY "-" CACHE STRING
    "What cmake --install signs Velmora.app with: - for ad hoc, or a keychain identity")

if(Qt6_VERSION VERSION_LESS 6.5)
  message(FATAL_ERROR "The bundle's deployment needs Qt 6.5 or later (found ${Qt6_VERSION})")
endif()
install(TARGETS velmora BUNDLE DESTINATION .)
qt_generate_deploy_app_script(TARGET velmora OUTPUT_SCRIPT _velmora_deploy_script)
install(SCRIPT ${_velmora_deploy_script})

if(VELMORA_CODESIGN_IDENTITY STREQUAL "-")
  set(_velmora_codesign_options "")
else()
  set(_velmora_codesign_options "--options runtime")
endif()
install(CODE "
  set(bundle \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Velmora.app\")
  message(STATUS \"Signing: \${bundle} as ${VELMORA_CODESIGN_IDENTITY}\")
  execute_process(
    COMMAND codesign --force --deep ${_velmora_codesign_options}
            --sign \"${VELMORA_CODESIGN_IDENTITY}\" \"\${bundle}\"
    RESULT_VARIABLE signed)
  if(NOT signed EQUAL 0)
    message(FATAL_ERROR \"codesign could not sign \${bundle}\")
  endif()
  execute_process(COMMAND codesign --verify --deep --strict \"\${bundle}\" RESULT_VARIABLE valid)
  if(NOT valid EQUAL 0)
    message(FATAL_ERROR \"The signature of \${bundle} does not verify\")
  endif()
")
