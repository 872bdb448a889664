# Checks that the release files carry the build's version (VERSION, the project's version) and agree:
# mivex-VERSION-1.rockspec is the scm rockspec with that version and tag, and CHANGELOG.md's newest
# release entry (below an "Unreleased" one, if any) is that version. Run as
# cmake -DSOURCE=<source folder> -DVERSION=<x.y.z> -P check_release.cmake.
set(scm ${SOURCE}/mivex-scm-1.rockspec)
set(release ${SOURCE}/mivex-${VERSION}-1.rockspec)
if(NOT EXISTS ${release})
    message(FATAL_ERROR "There is no rockspec for ${VERSION}: ${release}")
endif()
file(READ ${scm} scm_text)
file(READ ${release} release_text)
set(url_line "   url = \"git+https://example.org/mivex/mivex.git\",\n")
string(FIND "${scm_text}" "version = \"scm-1\"\n" version_at)
string(FIND "${scm_text}" "${url_line}" url_at)
if(version_at LESS 0 OR url_at LESS 0)
    message(FATAL_ERROR "mivex-scm-1.rockspec lacks its version line or its source url line")
endif()
string(REPLACE "version = \"scm-1\"\n" "version = \"${VERSION}-1\"\n" expected "${scm_text}")
string(REPLACE "${url_line}" "${url_line}   tag = \"v${VERSION}\",\n" expected "${expected}")
if(NOT release_text STREQUAL expected)
    message(FATAL_ERROR "mivex-${VERSION}-1.rockspec is not the scm rockspec with version ${VERSION}-1 "
        "and tag v${VERSION}")
endif()

file(STRINGS ${SOURCE}/CHANGELOG.md headings REGEX "^## ")
# Changes not yet in a release stand under "## Unreleased" above the newest release.
list(GET headings 0 newest)
list(LENGTH headings heading_count)
if(newest STREQUAL "## Unreleased" AND heading_count GREATER 1)
    list(GET headings 1 newest)
endif()
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT newest MATCHES "^## ${version_pattern}( |$)")
    message(FATAL_ERROR "The newest entry of CHANGELOG.md is \"${newest}\", not ${VERSION}")
endif()
message(STATUS "Release files agree on ${VERSION}")
