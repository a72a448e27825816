# The Debian package of the app (Linux): `cmake --build <dir> --target package`
# writes kovatune-identificador_<version>_<arch>.deb into <dir>. Its runtime
# dependencies are read from the program's linked libraries (dpkg-shlibdeps),
# so they follow the build machine's libraries instead of a hand-kept list.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovatune-identificador)
set(CPACK_PACKAGE_VENDOR Kovatune)
# PLACEHOLDER, like the page's contact settings: the address the service
# publishes for its packages.
set(CPACK_PACKAGE_CONTACT "Kovatune <contato@kovatune.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Identificador de PC da Kovatune")
set(CPACK_PACKAGE_DESCRIPTION
    "Identifica o hardware, os jogos instalados e as configurações de desempenho e\n"
    "privacidade do PC, mostra o uso ao vivo do processador, da memória e do disco\n"
    "e monta uma análise em texto para o serviço de otimização Kovatune. O\n"
    "programa só lê: nada no PC é alterado.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not libraries, so dpkg-shlibdeps cannot see them: the PCI names list the
# inventory reads and the URL handler the links open with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hwdata, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
