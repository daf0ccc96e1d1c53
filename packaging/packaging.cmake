# `make package`: a Debian package of the windowed program (CPack), with its desktop entry,
# icons, licence text and spelling dictionaries. The program lives in /usr/lib/velnor (the
# dictionaries sit beside it) and /usr/bin/velnor points to it.
include(GNUInstallDirs)
set(VELNOR_LIBDIR lib/velnor)

install(TARGETS velnor RUNTIME DESTINATION ${VELNOR_LIBDIR})
# The command-line tool goes with the application; the sync service has a package of its own
# (scripts/package-sync-server.sh).
if(TARGET velnor-cli)
  install(TARGETS velnor-cli RUNTIME DESTINATION bin)
  install(CODE "execute_process(COMMAND gzip -9n
                                INPUT_FILE \"${CMAKE_SOURCE_DIR}/packaging/velnor-cli.1\"
                                OUTPUT_FILE \"${CMAKE_BINARY_DIR}/velnor-cli.1.gz\")")
  install(FILES ${CMAKE_BINARY_DIR}/velnor-cli.1.gz DESTINATION share/man/man1)
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/qtwebengine_dictionaries DESTINATION ${VELNOR_LIBDIR}
        FILES_MATCHING PATTERN "*.bdic")
# The PDF writer's fonts and their licences, found beside the program.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/fonts DESTINATION ${VELNOR_LIBDIR})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${VELNOR_LIBDIR}/velnor \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/velnor\" SYMBOLIC)")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/velnor.desktop DESTINATION share/applications)
foreach(size 32 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/host/resources/icons/velnor-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME velnor.png)
endforeach()

# Debian wants the licence as its copyright file and a compressed changelog (a native package's).
set(VELNOR_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${VELNOR_DOC_DIR})
file(READ ${CMAKE_SOURCE_DIR}/LICENSE VELNOR_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" VELNOR_LICENSE_PARAGRAPHS "${VELNOR_LICENSE_TEXT}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" VELNOR_LICENSE_PARAGRAPHS "${VELNOR_LICENSE_PARAGRAPHS}")
file(WRITE ${VELNOR_DOC_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Velnor\n\n"
  "Files: *\nCopyright: 2026 The Velnor authors\nLicense: Velnor\n ${VELNOR_LICENSE_PARAGRAPHS}")
string(TIMESTAMP VELNOR_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${VELNOR_DOC_DIR}/changelog
  "velnor (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}.\n\n"
  " -- Velnor maintainers <maintainers@velnor.app>  ${VELNOR_CHANGELOG_DATE}\n")
install(CODE "execute_process(COMMAND gzip -9nf \"${VELNOR_DOC_DIR}/changelog\" -c
                              OUTPUT_FILE \"${VELNOR_DOC_DIR}/changelog.gz\")")
install(FILES ${VELNOR_DOC_DIR}/copyright ${VELNOR_DOC_DIR}/changelog.gz
        DESTINATION share/doc/velnor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velnor)
set(CPACK_PACKAGE_VENDOR "Velnor")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write long-form fiction")
set(CPACK_PACKAGE_DESCRIPTION "Velnor keeps a library of stories in parts, chapters
and scenes, with a distraction-free editor that saves by itself, a story
bible, writing statistics, exports to plain text, Word, standard manuscript,
PDF and EPUB, and backup and restore.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velnor maintainers <maintainers@velnor.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velnor.app")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened when the program first goes online, so the libraries it links against do not
# name it: it is a dependency by hand (7.85 brought the protocol lists the transport sets).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
# The print book hyphenates with the hyphen-* pattern files where Debian puts them; Qt's
# dictionary converter turns the writer's personal dictionary into one the engine reads.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hyphen-en-us, qt6-webengine-dev-tools")
set(CPACK_STRIP_FILES ON)
include(CPack)
