# What is installed besides the two programs, and the packages CPack makes of it: a Debian
# package on Linux (`--target package`); NSIS and ZIP on Windows and a disk image on macOS are
# configured for builds on those systems.

set(KESTRAVA_APP_ID "example.kestrava.Kestrava" CACHE STRING
    "Reverse-DNS id of the AppStream metadata and the desktop entry")
set(KESTRAVA_HOMEPAGE "https://kestrava.example/" CACHE STRING "The project's home page")
set(KESTRAVA_SCREENSHOT_URL "${KESTRAVA_HOMEPAGE}docs/window.png" CACHE STRING
    "Where software centres fetch the screenshot (docs/window.png)")
set(KESTRAVA_MAINTAINER "The Kestrava developers <maintainers@kestrava.example>" CACHE STRING
    "The package's maintainer, name and address")
# The date of release ${PROJECT_VERSION}; the metadata, the manual pages and the changelog say it.
set(KESTRAVA_RELEASE_DATE 2026-12-16)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out})

if(UNIX AND NOT APPLE)
  install(FILES ${packaging_dir}/kestrava.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${KESTRAVA_APP_ID}.desktop)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/kestrava-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kestrava.png)
  endforeach()

  configure_file(${packaging_dir}/kestrava.metainfo.xml.in
                 ${packaging_out}/${KESTRAVA_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${packaging_out}/${KESTRAVA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  install(FILES ${packaging_dir}/kestrava-sim.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kestrava-sim)

  # Debian wants manual pages and changelogs gzipped, without a time stamp (-n) so that the
  # package's bytes depend on the sources only.
  find_program(GZIP gzip REQUIRED)
  execute_process(COMMAND date -u -R -d "${KESTRAVA_RELEASE_DATE} 12:00"
                  OUTPUT_VARIABLE KESTRAVA_RELEASE_DATE_RFC2822
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # A path as the manual pages spell it.
  string(REPLACE "-" "\\-" KESTRAVA_MAN_PLOTSDIR "${KESTRAVA_INSTALL_PLOTSDIR}")
  set(gzipped)
  foreach(page man/kestrava-sim.1 man/kestrava.6 changelog)
    get_filename_component(name ${page} NAME)
    configure_file(${packaging_dir}/${page}.in ${packaging_out}/${name} @ONLY)
    add_custom_command(OUTPUT ${packaging_out}/${name}.gz
                       COMMAND ${GZIP} -9nf -k ${packaging_out}/${name}
                       DEPENDS ${packaging_out}/${name}
                       COMMENT "Compressing ${name}")
    list(APPEND gzipped ${packaging_out}/${name}.gz)
  endforeach()
  add_custom_target(kestrava_packaging_files ALL DEPENDS ${gzipped})
  install(FILES ${packaging_out}/kestrava-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${packaging_out}/kestrava.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${packaging_out}/changelog.gz ${packaging_dir}/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()

# Windows and macOS have no system Qt: Qt's deployment script copies its libraries and plugins
# beside the programs.
if(WIN32 OR APPLE)
  set_target_properties(kestrava PROPERTIES MACOSX_BUNDLE ON
                        MACOSX_BUNDLE_BUNDLE_NAME Kestrava
                        MACOSX_BUNDLE_GUI_IDENTIFIER ${KESTRAVA_APP_ID}
                        MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
                        MACOSX_BUNDLE_SHORT_VERSION_STRING ${KESTRAVA_PRODUCT_VERSION})
  # On macOS Qt deploys into application bundles only, so there the simulator is left out.
  set(deployed kestrava)
  if(WIN32)
    list(APPEND deployed kestrava-sim)
  endif()
  foreach(program IN LISTS deployed)
    qt_generate_deploy_app_script(TARGET ${program} OUTPUT_SCRIPT deploy_${program}
                                  NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${deploy_${program}})
  endforeach()
endif()

set(CPACK_PACKAGE_NAME kestrava)
set(CPACK_PACKAGE_VENDOR "The Kestrava developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "territorial life game on a painted world map")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KESTRAVA_HOMEPAGE})
set(CPACK_PACKAGE_CONTACT ${KESTRAVA_MAINTAINER})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kestrava)
set(CPACK_PACKAGE_EXECUTABLES kestrava Kestrava)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(CMAKE_STRIP AND UNIX AND NOT APPLE)
  set(CPACK_KESTRAVA_STRIP ${CMAKE_STRIP})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
endif()
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/;/\\\\.cache/")

# Debian: below the synopsis (the summary above), paragraphs of at most 79 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Twenty factions, each a solid colour on a painted 640 x 512 world map,
spread pixel by pixel into the land around them, contest each other's ground
at random, are held back by sea and mountains, and cross the water only along
thin route lines. A single white pixel, the wanderer, roams the land. The
player starts and stops the run, gives any faction a second spread step and
reads a census of every faction. The interface is in Japanese.
.
The package also holds kestrava-sim, a headless simulator that reproduces any
run exactly from its seed and writes the final map, a census table, a chart
and timelapse frames.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTRAVA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Japanese text; the font is found at run time, so no library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_NSIS_DISPLAY_NAME Kestrava)
set(CPACK_NSIS_PACKAGE_NAME Kestrava)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/assets/kestrava.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\kestrava.exe)
set(CPACK_NSIS_URL_INFO_ABOUT ${KESTRAVA_HOMEPAGE})
set(CPACK_DMG_VOLUME_NAME Kestrava)

if(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
elseif(APPLE)
  set(CPACK_GENERATOR DragNDrop)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

include(CPack)
