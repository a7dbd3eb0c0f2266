# The Debian package: `cpack -G DEB` in the build directory, or
# scripts/package.sh from a fresh build.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The KELVANE developers")
set(CPACK_PACKAGE_CONTACT ${KELVANE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "motherboard temperature monitor with an alarm")
set(CPACK_PACKAGE_DESCRIPTION
    "KELVANE is one small, always-on-top window that shows two motherboard
temperatures, the system temperature from an LM78 hardware monitor and the
CPU temperature from an LM75, and beeps and warns when either rises above a
limit you chose.
.
It reads the sensors through the kernel's i2c-dev interface where the kernel
drives the board's SMBus host, else through the I/O ports, for which the
package grants /usr/bin/kelvane the cap_sys_rawio capability. kelvane-sim
runs the same window on a simulated board.")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/compress_man_pages.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KELVANE_REPOSITORY_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# i2cdetect and friends for the kernel's way, setcap for the postinst, and
# libcanberra's PulseAudio driver for the sound theme's bell.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "i2c-tools, libcap2-bin, libcanberra-pulse")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)
