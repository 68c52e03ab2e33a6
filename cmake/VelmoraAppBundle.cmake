# Velmora.app: the program as a macOS application bundle. Its own Info.plist makes it a
# menu-bar app (LSUIElement: no Dock icon, no main menu of its own) with the bundle identifier
# and the versions of the build settings; the icon goes into Resources. velmora-sim is built
# beside the bundle, in the same bin folder, for developers.
set(VELMORA_BUNDLE_IDENTIFIER "com.user.Velmora")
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
  OUTPUT_NAME Velmora)
