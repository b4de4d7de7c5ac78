# Part of the install (cmake --install, and the staging of cpack): copies the
# explorer's built site, the folder COMPILE_EXPLORER_SITE, into
# COMPILE_EXPLORER_DESTINATION under the prefix; the build sets both before
# this script runs. A folder without index.html (the site was not built)
# installs nothing and says so.
if(EXISTS "${COMPILE_EXPLORER_SITE}/index.html")
  file(GLOB site_files LIST_DIRECTORIES false
       "${COMPILE_EXPLORER_SITE}/*.html" "${COMPILE_EXPLORER_SITE}/*.js"
       "${COMPILE_EXPLORER_SITE}/*.css" "${COMPILE_EXPLORER_SITE}/*.wasm")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${COMPILE_EXPLORER_DESTINATION}"
       TYPE FILE FILES ${site_files})
else()
  message(STATUS "Not installing the explorer: ${COMPILE_EXPLORER_SITE} holds no built site "
                 "(node explorer/build.mjs --out ${COMPILE_EXPLORER_SITE} builds it)")
endif()
