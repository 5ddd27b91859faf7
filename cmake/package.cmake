# Installing the desktop board, and its Debian package (make package):
# the executable, a desktop entry and its icon in the usual sizes. The
# package's dependencies come from the shared libraries it links
# (dpkg-shlibdeps), so they follow whatever Qt the build used.

include(GNUInstallDirs)

install(TARGETS quillex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quillex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/quillex-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quillex.png)
endforeach()

# One version for the page and the package: the page's own.
file(STRINGS ${PROJECT_SOURCE_DIR}/ui/index.html quillex_version_line REGEX "velmoran-whiteboard-version")
string(REGEX MATCH "content=\"([0-9]+\\.[0-9]+\\.[0-9]+)\"" quillex_version_match "${quillex_version_line}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "ui/index.html names no version (meta velmoran-whiteboard-version)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillex)
set(CPACK_PACKAGE_VERSION ${CMAKE_MATCH_1})
set(CPACK_PACKAGE_VENDOR "Quillex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmoran白板: a handwriting whiteboard for pens, tablets and touch screens")
set(CPACK_PACKAGE_DESCRIPTION
    "Write with pressure- and tilt-sensitive brushes on an endless page, keep many boards on this machine and export them.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillex)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillex <support@quillex.cn>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not a library the binary links: Qt's Chinese texts for the native dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
