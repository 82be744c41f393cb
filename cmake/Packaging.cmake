# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package of what `cmake --install` installs: `cpack -G DEB` in a build folder
# makes tempovik_<version>_<arch>.deb (scripts/build-deb.sh does it, in a fresh folder or in
# a build that exists, such as the one the tests ran in).
set(TEMPOVIK_PACKAGE_MAINTAINER "The tempovik developers <maintainers@tempovik.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "The tempovik developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read-out tool for Tempovik temperature data loggers")
# Lines as the Debian control file shows them: short, with an empty one between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION [[
tempovik reads a Tempovik temperature data logger over a serial line or a
USB serial adapter: its serial number, clock, firmware version, memory
size, sets and stations, and every stored temperature record. The records
can be saved as tab-separated text, copied and printed. It also sets the
logger's clock, clears its memory and changes its sets and stations.

tempovik-sim, a simulated logger on a pseudo-terminal, is included to try
the tool without a logger.]])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TEMPOVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the libraries the programs link, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform lets the window run natively on a Wayland desktop, but it brings Qt
# Quick along; without it the window runs through XWayland.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS qt6-wayland)

include(CPack)
