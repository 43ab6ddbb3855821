# The version and commit the programs print with --version.
#
# The commit is read at build time (not configure time), so a build after a new commit reports
# the new one without reconfiguring. Outside a git checkout (a source tarball) it is "unknown",
# unless the packager names it: -DHALVEX_COMMIT=<id>.
set(HALVEX_COMMIT "" CACHE STRING "Commit reported by --version when the source is not a git checkout")

set(_halvex_version_dir "${PROJECT_BINARY_DIR}/generated")
add_custom_target(halvex_version_header
    COMMAND "${CMAKE_COMMAND}"
        -D "SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        -D "OUTPUT=${_halvex_version_dir}/halvex/BuildVersion.h"
        -D "VERSION=${PROJECT_VERSION}"
        -D "COMMIT=${HALVEX_COMMIT}"
        -P "${CMAKE_CURRENT_LIST_DIR}/WriteVersion.cmake"
    BYPRODUCTS "${_halvex_version_dir}/halvex/BuildVersion.h"
    COMMENT "Reading the build's commit"
    VERBATIM)

# halvex_version: link it to include "halvex/BuildVersion.h" (kHalvexVersion, kHalvexCommit).
add_library(halvex_version INTERFACE)
target_include_directories(halvex_version INTERFACE "${_halvex_version_dir}")
add_dependencies(halvex_version halvex_version_header)
