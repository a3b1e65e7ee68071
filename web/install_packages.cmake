# Installs the page's editor and bundler from the npm registry with npm ci
# (exactly the versions of web/package-lock.json) into the build tree. A
# failure does not fail the build: it leaves a note in the page's folder,
# which the page's build and tests read (they say why the page is missing).
#   -DNPM=... -DSOURCE=web/ -DWORK=dir holding node_modules -DSTAMP=file -DNOTE=file
file(MAKE_DIRECTORY ${WORK})
file(REMOVE ${NOTE})
foreach(name package.json package-lock.json)
  configure_file(${SOURCE}/${name} ${WORK}/${name} COPYONLY)
endforeach()
execute_process(
  COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --fetch-retries=1 --fetch-retry-maxtimeout=20000
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  file(WRITE ${STAMP} "npm ci done\n")
else()
  get_filename_component(note_dir ${NOTE} DIRECTORY)
  file(MAKE_DIRECTORY ${note_dir})
  file(WRITE ${NOTE} "npm ci could not install the page's packages (exit ${result}):\n${output}\n")
  message(WARNING "The browser page is left out: npm ci failed (see ${NOTE})")
endif()
