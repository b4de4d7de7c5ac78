# The documents that are installed beside the programs, and the copies of
# them that the install takes.
#
# compile_installed_markdown(SOURCE OUTPUT INSTALLED...)
#   Writes to OUTPUT a copy of the Markdown file SOURCE (a path relative to
#   the top of the tree) in which every relative link whose target is not one
#   of INSTALLED (paths relative to the top of the tree, each installed at the
#   same place under the documentation folder) becomes the target's path in
#   words: [NAME](NAME) becomes `NAME`, [TEXT](NAME) becomes TEXT (`NAME`).
#   Links to installed files, to #anchors and to URLs are kept as they are.
#
# compile_debian_copyright(LICENSE OUTPUT)
#   Writes to OUTPUT the machine-readable Debian copyright file of the MIT
#   licence in LICENSE: its "Copyright (c) ..." line gives the holder, the
#   paragraphs that follow it the licence text.

# Writes CONTENT to FILE, leaving FILE untouched where it holds CONTENT already.
function(compile_write_if_changed file content)
  file(WRITE ${file}.new "${content}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()

function(compile_installed_markdown source output)
  set(installed ${ARGN})
  file(READ ${PROJECT_SOURCE_DIR}/${source} text)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/${source})
  get_filename_component(folder ${source} DIRECTORY)
  set(copy "")
  while(text MATCHES "(!?)\\[([^]]*)\\]\\(([^)]*)\\)")
    set(link "${CMAKE_MATCH_0}")
    set(words "${CMAKE_MATCH_2}")
    set(target "${CMAKE_MATCH_3}")
    string(FIND "${text}" "${link}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(LENGTH "${link}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${text}" ${after} -1 text)
    string(APPEND copy "${before}")

    string(REGEX REPLACE "#.*$" "" file "${target}")
    if(file STREQUAL "" OR target MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:" OR target MATCHES "^/")
      string(APPEND copy "${link}")
      continue()
    endif()
    if(folder)
      set(file "${folder}/${file}")
    endif()
    cmake_path(NORMAL_PATH file)
    if(file IN_LIST installed)
      string(APPEND copy "${link}")
    elseif(words STREQUAL target)
      string(APPEND copy "`${target}`")
    else()
      string(APPEND copy "${words} (`${target}`)")
    endif()
  endwhile()
  string(APPEND copy "${text}")
  compile_write_if_changed(${output} "${copy}")
endfunction()

function(compile_debian_copyright license output)
  file(STRINGS ${license} lines)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  set(holder "")
  set(text "")
  foreach(line IN LISTS lines)
    if(holder STREQUAL "")
      if(line MATCHES "^Copyright \\(c\\) (.+)$")
        set(holder "${CMAKE_MATCH_1}")
      endif()
    elseif(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  if(holder STREQUAL "")
    message(FATAL_ERROR "${license} has no \"Copyright (c) ...\" line")
  endif()
  # The paragraphs start after the blank line that follows the copyright line.
  string(REGEX REPLACE "^ \\.\n" "" text "${text}")
  compile_write_if_changed(${output}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${holder}
License: MIT

License: MIT
${text}")
endfunction()
