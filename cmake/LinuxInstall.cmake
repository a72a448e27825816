# What `cmake --install` and the Debian package put on a Linux system: the
# program, its menu entry, the icon set, the AppStream metainfo, the manual
# page and the package's documents. Included from src/host/app, where the
# program and its icons are.
include(GNUInstallDirs)
set(kovatune_app_id com.kovatune.identificador)
set(kovatune_packaging ${PROJECT_SOURCE_DIR}/packaging/linux)
set(kovatune_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kovatune-identificador)

# The changelog, the metainfo and the manual page name the version in their
# newest entry; a VERSION bumped without them would ship a package that
# contradicts itself.
foreach(doc_pattern
    "changelog|^kovatune-identificador \\(([^)]+)\\)"
    "${kovatune_app_id}.metainfo.xml|<release version=\"([^\"]+)\""
    "kovatune-identificador.1|\"Kovatune Identificador ([^\"]+)\"")
  string(REPLACE "|" ";" doc_pattern "${doc_pattern}")
  list(GET doc_pattern 0 doc)
  list(GET doc_pattern 1 pattern)
  file(STRINGS ${kovatune_packaging}/${doc} line REGEX "${pattern}" LIMIT_COUNT 1)
  string(REGEX MATCH "${pattern}" ignored "${line}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/linux/${doc} names version '${CMAKE_MATCH_1}' in its newest entry, "
                        "VERSION says ${PROJECT_VERSION}: add the entry for ${PROJECT_VERSION}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kovatune_packaging}/${doc})
endforeach()

install(TARGETS kovatune-identificador RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${kovatune_packaging}/${kovatune_app_id}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${kovatune_packaging}/${kovatune_app_id}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/icons/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${kovatune_app_id}.png)
endforeach()

# Debian wants the manual page and the changelog compressed, reproducibly
# (no name or time stamp inside: gzip -n).
set(kovatune_gz_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(kovatune_compressed)
foreach(doc kovatune-identificador.1 changelog)
  add_custom_command(
    OUTPUT ${kovatune_gz_dir}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kovatune_gz_dir}
    COMMAND gzip -9 -n -c ${kovatune_packaging}/${doc} > ${kovatune_gz_dir}/${doc}.gz
    DEPENDS ${kovatune_packaging}/${doc}
    COMMENT "Compressing ${doc}")
  list(APPEND kovatune_compressed ${kovatune_gz_dir}/${doc}.gz)
endforeach()
add_custom_target(kovatune-linux-docs ALL DEPENDS ${kovatune_compressed})
install(FILES ${kovatune_gz_dir}/kovatune-identificador.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${kovatune_gz_dir}/changelog.gz ${kovatune_packaging}/copyright
        DESTINATION ${kovatune_doc_dir})
