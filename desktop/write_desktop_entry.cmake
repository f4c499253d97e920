# Runs at install time: fills the desktop entry's Exec with the program's path
# under the prefix `cmake --install` was given.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/${program_folder}/kinetta")
# Exec quotes on top of the entry's own escapes: refuse what would need both,
# quote a path with blanks or other reserved characters.
if(program MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "A desktop entry cannot name the program at ${program}: choose another prefix")
endif()
if(NOT program MATCHES "^[-A-Za-z0-9/._+]+$")
  set(program "\"${program}\"")
endif()
set(KINETTA_EXEC "${program}")
configure_file("${desktop_entry_template}" "${desktop_entry}" @ONLY)
