# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it:
#   bin/halvex, bin/halvex-server                 the game and the game server
#   share/halvex/assets/                          everything the game loads by path
#   share/applications/org.halvex.Halvex.desktop  the desktop entry
#   share/icons/hicolor/NxN/apps/halvex.png       the icon (packaging/icons, tools/pictures/make_icons.py)
#   share/metainfo/org.halvex.Halvex.metainfo.xml AppStream metadata
#   share/man/man6/halvex.6, man1/halvex-server.1 man pages, their options from each program's --help
#   lib/systemd/system/halvex-server.service      an example unit for the server (not enabled)
# The programs find the assets relative to their own folder, so any prefix works. The
# development programs (halvex-sandbox, halvex-teachrec) stay in the build tree.
include(GNUInstallDirs)

set(HALVEX_INSTALLED_PROGRAMS halvex halvex-server)
set(HALVEX_ICON_SIZES 16 24 32 48 64 128 256 512)
set(HALVEX_APP_ID org.halvex.Halvex)
set(HALVEX_UNITDIR "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
set(_pkg "${PROJECT_SOURCE_DIR}/packaging")
set(_out "${PROJECT_BINARY_DIR}/packaging")

install(TARGETS ${HALVEX_INSTALLED_PROGRAMS} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT halvex)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/" DESTINATION "${CMAKE_INSTALL_DATADIR}/halvex/assets"
        COMPONENT halvex)
install(FILES "${_pkg}/${HALVEX_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        COMPONENT halvex)
install(FILES "${_pkg}/${HALVEX_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
        COMPONENT halvex)
foreach(size IN LISTS HALVEX_ICON_SIZES)
    install(FILES "${_pkg}/icons/halvex-${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME halvex.png
            COMPONENT halvex)
endforeach()

# The man pages, made at build time from each program's --help.
set(_man_pages "")
foreach(entry IN ITEMS "halvex;6" "halvex-server;1")
    list(GET entry 0 program)
    list(GET entry 1 section)
    set(page "${_out}/${program}.${section}")
    add_custom_command(OUTPUT "${page}"
        COMMAND "${CMAKE_COMMAND}"
            -D "PROGRAM=$<TARGET_FILE:${program}>"
            -D "TEMPLATE=${_pkg}/man/${program}.${section}.in"
            -D "OUTPUT=${page}"
            -D "HALVEX_VERSION=${PROJECT_VERSION}"
            -D "HALVEX_DATADIR=${CMAKE_INSTALL_FULL_DATADIR}"
            -D "HALVEX_UNITDIR=${HALVEX_UNITDIR}"
            -P "${PROJECT_SOURCE_DIR}/cmake/WriteManPage.cmake"
        DEPENDS ${program} "${_pkg}/man/${program}.${section}.in" "${PROJECT_SOURCE_DIR}/cmake/WriteManPage.cmake"
        COMMENT "Writing the man page ${program}(${section})"
        VERBATIM)
    list(APPEND _man_pages "${page}")
    install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}" COMPONENT halvex)
endforeach()
add_custom_target(halvex-man-pages ALL DEPENDS ${_man_pages})

# The server's unit names the configured prefix's program (systemd wants an absolute path).
set(HALVEX_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}")
configure_file("${_pkg}/halvex-server.service.in" "${_out}/halvex-server.service" @ONLY)
install(FILES "${_out}/halvex-server.service" DESTINATION "lib/systemd/system" COMPONENT halvex)

# The Debian package: cpack -G DEB in the build folder (configure with -DCMAKE_INSTALL_PREFIX=/usr).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvex)
set(CPACK_PACKAGE_VENDOR "Halvex developers")
set(CPACK_PACKAGE_CONTACT "Halvex developers <halvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-touch physics driving game, with its game server")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A driving game for a screen held upright: one touch drives a small physics car and flips it
in the air. Endless runs, levels in chapters, racing against recorded runs and teaching replays.
Includes halvex-server, the game server that shares rankings and racing runs between players.")
# Runtime dependencies from the shared libraries the programs link (dpkg-shlibdeps), plus the
# fonts the game finds through fontconfig at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-wqy-microhei")
include(CPack)
