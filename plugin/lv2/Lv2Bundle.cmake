# Included by plugin/CMakeLists.txt, where the LV2 target is made: JUCE's helper
# writes the Turtle files after the build, then FinishTurtle.cmake adds ours and corrects JUCE's.
add_custom_command(TARGET QelTilvar_LV2 POST_BUILD
  COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=${QEL_LV2_BUNDLE}" "-DEXTRAS=${CMAKE_CURRENT_LIST_DIR}/qel-tilvar.ttl"
          "-DURI=${QEL_LV2_URI}" -P "${CMAKE_CURRENT_LIST_DIR}/FinishTurtle.cmake"
  VERBATIM)
# POST_BUILD steps run when the library links, so a change to either file relinks it.
set_property(TARGET QelTilvar_LV2 APPEND PROPERTY LINK_DEPENDS
  "${CMAKE_CURRENT_LIST_DIR}/qel-tilvar.ttl" "${CMAKE_CURRENT_LIST_DIR}/FinishTurtle.cmake")
