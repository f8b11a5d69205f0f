# `cpack --config build/CPackConfig.cmake` (or `cd build && cpack`) makes
# gloobix_VERSION_ARCH.deb from the install rules, for /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gloobix)
set(CPACK_PACKAGE_VENDOR "The Gloobix developers")
set(CPACK_PACKAGE_CONTACT "The Gloobix developers <gloobix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hot-seat game of bouncing drops for two to four players")
set(CPACK_PACKAGE_DESCRIPTION
    "Every player owns a small army of drops in a walled playfield; aim one, fire, stop the power gauge, and the drop bounces off the walls, breaking the enemy drops it meets. The game runs on a small emulated PC-9801 inside the program, in a window with sound or headless from key scripts, with computer players.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL is loaded only when a window opens, so the library scan cannot see it;
# without it the desktop entry would start a program that cannot show itself.
# libwebsockets and libev are loaded alike, when a match across machines
# begins or the relay listens.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, ${GLOOBIX_NET_PACKAGES}")
include(CPack)
