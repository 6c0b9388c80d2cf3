# What the programs read from their own folder: the profiles ("setting"), the fonts that
# come with the program ("fonts") and the font substitutes table (data/fontsubst.conf).
# folimer_runtime_files(<target>) puts them beside the target in the build tree, so that a
# program runs from where it was built, and installs them once beside the programs.
include_guard(GLOBAL)

function(folimer_runtime_files target)
  set(source ${PROJECT_SOURCE_DIR})
  file(GLOB_RECURSE setting_files CONFIGURE_DEPENDS ${source}/setting/*)
  file(GLOB_RECURSE font_files CONFIGURE_DEPENDS ${source}/fonts/*)
  set(dir $<TARGET_FILE_DIR:${target}>)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_runtime_files.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${source}/setting ${dir}/setting
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${source}/fonts ${dir}/fonts
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/data
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source}/data/fontsubst.conf ${dir}/data/fontsubst.conf
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${setting_files} ${font_files} ${source}/data/fontsubst.conf
    COMMENT "Putting setting/, fonts/ and data/fontsubst.conf beside ${target}"
    VERBATIM)
  add_custom_target(${target}_runtime_files ALL DEPENDS ${stamp})
  # Building the program alone (as `bash run.sh` does) still gives it what it reads.
  add_dependencies(${target} ${target}_runtime_files)

  get_property(installed GLOBAL PROPERTY FOLIMER_RUNTIME_FILES_INSTALLED)
  if(NOT installed)
    set_property(GLOBAL PROPERTY FOLIMER_RUNTIME_FILES_INSTALLED TRUE)
    install(DIRECTORY ${source}/setting ${source}/fonts DESTINATION bin)
    install(FILES ${source}/data/fontsubst.conf DESTINATION bin/data)
  endif()
endfunction()
