# Debian packages of the three programs, one per install component:
#   nvq-hx08-update  component "update":    the headless front end (Qt Core,
#                    Qt Serial Port, libudev; no GUI library)
#   nvq-hx08         component "window":    the window, its desktop entry, icons,
#                    AppStream metainfo and udev rule; recommends a Japanese font
#                    and Qt's Japanese translations
#   nvq-sim          component "simulator": the simulated R/W
# Each carries its manual page, the technician's guide (USAGE.md.gz; its
# screenshots in the window's package only) and the copyright and changelog
# files under /usr/share/doc/<package>/. The dependencies come from
# the binaries (dpkg-shlibdeps). scripts/package builds them into dist/.

set(NVQ_PACKAGE_MAINTAINER "NVQ-HX08 Update Tool Team <nvq-hx08-tool@example.com>"
    CACHE STRING "Maintainer field of the Debian packages")

# nvq_deb_package(<component> <package name> <synopsis> <description>)
#   The description is the control file's extended description: lines of at
#   most 79 characters, paragraphs apart by an empty line. The folders'
#   install rules find the package of a component as NVQ_PACKAGE_<COMPONENT>
#   (NVQ_PACKAGE_UPDATE is nvq-hx08-update) and the components in
#   CPACK_COMPONENTS_ALL.
set(CPACK_COMPONENTS_ALL "")
macro(nvq_deb_package component name synopsis description)
  string(TOUPPER "${component}" nvq_comp)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  set(NVQ_PACKAGE_${nvq_comp} "${name}")
  set(CPACK_DEBIAN_${nvq_comp}_PACKAGE_NAME "${name}")
  string(STRIP "${description}" nvq_description)
  set(CPACK_COMPONENT_${nvq_comp}_DESCRIPTION "${synopsis}\n${nvq_description}")
endmacro()

nvq_deb_package(update nvq-hx08-update
  "firmware update of the NVQ-HX08 RFID R/W, headless front end" [[
Updates the firmware of an NVQ-HX08 RFID reader/writer (R/W) over a serial
port without a window, for scripts and production lines: finds the R/W,
switches it into program mode, erases, writes and verifies the new firmware
through the microcontroller's boot program, and reports OK or NG in its log
and its exit status.
]])
nvq_deb_package(window nvq-hx08
  "firmware update tool of the NVQ-HX08 RFID R/W, window" [[
The window of the NVQ-HX08 firmware update tool: confirm the serial port,
let the tool find the RFID reader/writer (R/W) and check its model, press
the update button and read OK or NG. A .HEX or .MOT file dropped on the
window replaces the firmware it carries.
]])
nvq_deb_package(simulator nvq-sim
  "simulated NVQ-HX08 R/W on a pseudo-terminal" [[
Plays a whole NVQ-HX08 RFID reader/writer (R/W), its own firmware and the
microcontroller's boot program, on a pseudo-terminal, so that an update can
be rehearsed and technicians trained without a device. Faults can be
injected to show each failure and its recovery.
]])

# The version of the programs and of the packages; a new version wants a new
# entry on top of packaging/changelog.
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog" nvq_changelog_top LIMIT_COUNT 1)
if(NOT nvq_changelog_top MATCHES "\\(${PROJECT_VERSION}\\)")
  message(WARNING "packaging/changelog does not start with version ${PROJECT_VERSION}: add an entry")
endif()

set(CPACK_PACKAGE_NAME "nvq-hx08")
set(CPACK_PACKAGE_VENDOR "NVQ-HX08 Update Tool Team")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${NVQ_PACKAGE_MAINTAINER}")
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it in front of each
# package's own synopsis.
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES TRUE)
# The packages install below /usr, whatever prefix the build was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
# Directories made by the install are 0755 whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NVQ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# One source, three binary packages, one changelog.
set(CPACK_DEBIAN_PACKAGE_SOURCE "nvq-hx08")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each package lists only what its own binary needs.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS OFF)
# The window's texts are Japanese: a font with their glyphs, and Qt's own
# Japanese texts (standard buttons, the edit fields' menu).
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS
  "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")

# The headless front end keeps its history through Qt SQL, whose drivers are
# plugins that dpkg-shlibdeps does not see: SQLite for the station's own file,
# PostgreSQL for a line's shared database.
set(CPACK_DEBIAN_UPDATE_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_UPDATE_PACKAGE_RECOMMENDS "libqt6sql6-psql")

include(CPack)
