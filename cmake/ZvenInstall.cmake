# What `cmake --install` puts where, and the Debian package CPack makes from the same rules.
#
#   bin/zven, zven-server, zven-world          the launcher, the game server, the world tool
#                                              (games/ in the Debian package: scripts/package.sh)
#   libexec/zven/zVenClient                    the client: the launcher starts it in the player's
#                                              folder; started anywhere else it would keep its
#                                              files in whatever folder it was started from
#   share/applications/zven.desktop            the menu entry (runs the launcher)
#   share/icons/hicolor/NxN/apps/zven.png      the window icon in the theme's sizes
#   share/man/man6/zven.6.gz, zven-server.6.gz, zven-world.6.gz
#
# The launcher finds the client through the relative path from bin to libexec, fixed here at
# configure time, so a staged or relocated prefix works as long as both folders move together.
include(GNUInstallDirs)

set(ZVEN_CLIENT_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/zven")
file(RELATIVE_PATH ZVEN_CLIENT_FROM_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBEXECDIR}/zven")

# The game's version, as the client's window title shows it ("zVen-111.S"): the package version and
# the window class the menu entry names, so a dock groups the window under the entry's icon.
file(READ ${PROJECT_SOURCE_DIR}/src/bridge/zven_types.h zven_types)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/bridge/zven_types.h)
string(REGEX MATCH "ZVEN_VERSION = ([0-9]+)" zven_match "${zven_types}")
set(ZVEN_VERSION_NUMBER "${CMAKE_MATCH_1}")
string(REGEX MATCH "ZVEN_BRANCH = '([A-Za-z])'" zven_match "${zven_types}")
set(ZVEN_BRANCH_LETTER "${CMAKE_MATCH_1}")
if(NOT ZVEN_VERSION_NUMBER OR NOT ZVEN_BRANCH_LETTER)
  message(FATAL_ERROR "ZVEN_VERSION or ZVEN_BRANCH not found in src/bridge/zven_types.h")
endif()

# The icon sizes desktops look for in the hicolor theme.
set(ZVEN_ICON_SIZES 16 22 24 32 48 64 128 256)

function(zven_install_rules)
  install(TARGETS zven zven-server zven-world RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS zVenClient RUNTIME DESTINATION ${ZVEN_CLIENT_INSTALL_DIR})

  # Icons, scaled from the window icon (the z mark the running game shows) by zven-icons.
  set(icon_dir ${CMAKE_BINARY_DIR}/desktop/icons)
  set(icons)
  foreach(size ${ZVEN_ICON_SIZES})
    list(APPEND icons ${icon_dir}/${size}x${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${icons}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND zven-icons ${PROJECT_SOURCE_DIR}/assets/z.png ${icon_dir} ${ZVEN_ICON_SIZES}
    DEPENDS zven-icons ${PROJECT_SOURCE_DIR}/assets/z.png
    COMMENT "Scaling the desktop icons"
    VERBATIM)
  foreach(size ${ZVEN_ICON_SIZES})
    install(FILES ${icon_dir}/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zven.png)
  endforeach()

  # Manual pages, compressed as Debian keeps them (-n: no name or time stamp, so builds repeat).
  find_program(ZVEN_GZIP gzip REQUIRED)
  set(pages)
  foreach(page zven.6 zven-server.6 zven-world.6)
    set(source ${PROJECT_SOURCE_DIR}/packaging/${page})
    set(packed ${CMAKE_BINARY_DIR}/desktop/${page}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${ZVEN_GZIP} -9nc ${source} > ${packed}
      DEPENDS ${source}
      COMMENT "Compressing ${page}")
    list(APPEND pages ${packed})
  endforeach()
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  add_custom_target(zven_desktop_files ALL DEPENDS ${icons} ${pages})

  # The menu entry runs the launcher by its absolute path, known only at install time (an install
  # may name its own prefix), so the entry is written then.
  set(ZVEN_WINDOW_CLASS "zVen-${ZVEN_VERSION_NUMBER}.${ZVEN_BRANCH_LETTER}")
  set(ZVEN_LAUNCHER "@ZVEN_LAUNCHER@")  # filled in at install time
  configure_file(${PROJECT_SOURCE_DIR}/packaging/zven.desktop.in ${CMAKE_BINARY_DIR}/desktop/zven.desktop.in @ONLY)
  install(CODE "
    set(bindir \"${CMAKE_INSTALL_BINDIR}\")
    if(NOT IS_ABSOLUTE \"\${bindir}\")
      set(bindir \"\${CMAKE_INSTALL_PREFIX}/\${bindir}\")
    endif()
    set(ZVEN_LAUNCHER \"\${bindir}/zven\")
    set(entry \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/zven.desktop\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${entry}\")
    configure_file(\"${CMAKE_BINARY_DIR}/desktop/zven.desktop.in\" \"\$ENV{DESTDIR}\${entry}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")
  ")
endfunction()

# The Debian package: `bash scripts/package.sh` (cpack -G DEB in a Release tree). Dependencies are
# found by dpkg-shlibdeps from the binaries themselves.
set(ZVEN_PACKAGE_SUFFIX "" CACHE STRING "Appended to the package version (scripts/package.sh: +git<commits>.<hash>)")
set(ZVEN_PACKAGE_MAINTAINER "zVen developers <maintainers@invalid>" CACHE STRING "Maintainer field of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zven)
set(CPACK_PACKAGE_VERSION "${ZVEN_VERSION_NUMBER}${ZVEN_PACKAGE_SUFFIX}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "networked top-down 2D sandbox game")
set(CPACK_PACKAGE_DESCRIPTION
"zVen is a networked, top-down 2D sandbox game. Players move through a world
of fields in two zones, the overworld and the cavern; they mine and place
blocks, farm, wield the artifacts of six roles, fight creatures and chat, in a
world lit per tile in colour, with positional sound.

The menu entry (or the command zven) plays at once on a local world: it
starts a local server on the loopback addresses only and keeps the saves in
~/.local/share/zven, which removing the package leaves in place. The package
also holds zven-server, to host a world for friends over UDP, and zven-world,
which draws maps of a world from its seed.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZVEN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
