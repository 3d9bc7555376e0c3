# The Debian package, made by `make deb` with CPack's DEB generator from the
# build that is already there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vu developers")
set(VU_MAINTAINER "Vu developers <vu-filer@users.noreply.github.com>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_CONTACT ${VU_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install runs with the package's prefix itself (under DESTDIR), so the
# desktop entry and the launcher name /usr/... and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven file manager and disk catalog")
# The synopsis is the summary above; paragraphs are split by empty lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vu is a file manager driven from the keyboard, with a Japanese interface,
and a disk catalog in the same program. One key runs each command: copy,
move, delete, rename, make a directory, change attributes, pack and unpack
LZH archives, view text and start a program chosen by the file's extension.

The catalog scans a disk into plain catalog files, so that its files can be
browsed, given titles, searched and checked for duplicates while the disk
is not in the drive.

The package also holds zumora, the catalog from a terminal, and unlha,
which makes, lists, tests and extracts LZH archives.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; the font and Qt's Japanese words are
# read at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, bash-completion")
include(CPack)
