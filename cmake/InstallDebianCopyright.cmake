# Run by cpack while it stages a package (CPACK_INSTALL_SCRIPTS): a Debian
# package gets the machine-readable copyright file CPACK_COMPILE_DEBIAN_COPYRIGHT
# as share/doc/compile/copyright, where Debian's tools look for it. The
# package's prefix (/usr) is CPACK_PACKAGING_INSTALL_PREFIX, not the build's.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(INSTALL DESTINATION "${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_COMPILE_DOCDIR}" TYPE FILE
       RENAME copyright FILES "${CPACK_COMPILE_DEBIAN_COPYRIGHT}")
endif()
