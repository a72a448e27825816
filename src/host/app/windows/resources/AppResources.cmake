# The executable's resources: version block, icon group 32512 (seven 32-bit
# images, 16 to 256 px, made from the app's own PNG set) and the manifest.
function(kovatune_app_resources target)
  find_program(KOVATUNE_ICOTOOL icotool REQUIRED)
  set(here ${PROJECT_SOURCE_DIR}/src/host/app/windows/resources)
  set(icons ${PROJECT_SOURCE_DIR}/src/host/app/icons)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/app_resources)
  set(pngs)
  foreach(size 16 24 32 48 64 128 256)
    list(APPEND pngs ${icons}/icon-${size}.png)
  endforeach()
  # Stored as 32-bit DIBs, not raw PNG, so every loader reads them.
  add_custom_command(
    OUTPUT ${out}/app.ico
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${KOVATUNE_ICOTOOL} --create --bit-depth=32 --output=${out}/app.ico ${pngs}
    DEPENDS ${pngs}
    COMMENT "Making the icon group from the app's PNG set"
    VERBATIM)
  # The icon rule lives in this directory, the executable elsewhere: a target
  # of its own orders them.
  add_custom_target(${target}-icon DEPENDS ${out}/app.ico)
  add_dependencies(${target} ${target}-icon)
  set(KOVATUNE_ICON_FILE ${out}/app.ico)
  set(KOVATUNE_MANIFEST_FILE ${here}/app.manifest)
  configure_file(${here}/app.rc.in ${out}/app.rc @ONLY)
  target_sources(${target} PRIVATE ${out}/app.rc)
  set_source_files_properties(${out}/app.rc PROPERTIES
    OBJECT_DEPENDS "${out}/app.ico;${here}/app.manifest")
endfunction()
