# The release's one version number is project(VERSION) in the top CMakeLists.txt. This writes it,
# with the names that go beside it, into dorvnet_version.h for the version resources (resource
# script VersionInfo.rc.inc), for dorvnet --version and for the installer packages (scripts/release.sh
# reads the same header), so that no second copy of the number exists.
set(DORVNET_COMPANY "TARQ")
set(DORVNET_PRODUCT_NAME "DORV Net bank component")
set(DORVNET_COPYRIGHT "Copyright (C) 2026 TARQ")
configure_file(${CMAKE_CURRENT_LIST_DIR}/dorvnet_version.h.in ${DORVNET_GEN_DIR}/dorvnet_version.h @ONLY)
