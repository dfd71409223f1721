# Writes OUTPUT, a header that defines ROVOVEZ_BUILD_REVISION: the number of commits of the checkout
# at SOURCE_DIR when the build runs (so every commit gets a new number without configuring again), or
# FALLBACK when the sources are no git checkout; and ROVOVEZ_BUILD_COMMIT, that commit ("" without one). The file is rewritten only when the number changes,
# so a build without a new commit recompiles nothing.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DFALLBACK=0 -P BuildRevision.cmake
set(revision "${FALLBACK}")
set(commit "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C "${SOURCE_DIR}" rev-list --count HEAD
                  OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  execute_process(COMMAND ${GIT} -C "${SOURCE_DIR}" rev-parse HEAD
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND count MATCHES "^[0-9]+$")
    set(revision "${count}")
    set(commit "${head}")
  endif()
endif()
# The commit lets a test tell the revision of this build from that of a later checkout.
string(CONCAT text "// Written by the build: the program's revision and the commit it counts up to.\n"
                     "#define ROVOVEZ_BUILD_REVISION ${revision}\n#define ROVOVEZ_BUILD_COMMIT \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
