# Installed the Linux way: the program and the simulator, the systemd unit,
# a desktop entry, man pages and the documentation; `cpack -G DEB` in the
# build folder makes kestora_<version>_amd64.deb (stripped) and
# kestora-dbgsym_<version>_amd64.ddeb (the debug symbols, by build id).
include(GNUInstallDirs)

# Debian wants the changelog and the man pages compressed, with no name or
# time in the gzip header so that the package builds the same twice.
set(kestora_gzipped)
foreach(source packaging/debian/changelog docs/man/kestora.1 docs/man/kestora-sim.1)
  get_filename_component(name ${source} NAME)
  set(out ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND kestora_gzipped ${out})
endforeach()
add_custom_target(kestora_package_files ALL DEPENDS ${kestora_gzipped})

install(TARGETS kestora kestora-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/kestora.service DESTINATION lib/systemd/system)
install(FILES packaging/kestora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES README.md docs/architecture.md docs/simulator.md packaging/debian/copyright
        ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/Konfiguracija.dat.example DESTINATION ${CMAKE_INSTALL_DOCDIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_BINARY_DIR}/packaging/kestora.1.gz ${CMAKE_BINARY_DIR}/packaging/kestora-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kestora)

set(CPACK_PACKAGE_NAME kestora)
set(CPACK_PACKAGE_CONTACT "Kestora developers <packages@kestora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bridge between a point-of-sale application and a fiscal device")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestora takes the receipt files (*.bon) and command files (*.sys) that a
point-of-sale application drops into folders, checks them, keeps its article
table in step with the device's article memory and drives one of four fiscal
cash registers (serial line) or a fiscal printer (serial line or TCP) frame
by frame. Every file ends in a dated archive folder or in the error folder
with a description of its faults; a printed receipt is never printed twice.
.
It runs with its windows on a desktop or as a systemd service
(kestora --headless), answers questions over HTTP and exports Prometheus
metrics. The package also holds kestora-sim, a simulator of the devices.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
