# Finds JUCE: Debian's juce-modules-source by default, or a JUCE source checkout
# (for example JUCE 8) when QEL_JUCE_SOURCE_DIR points at one.
set(QEL_JUCE_SOURCE_DIR "" CACHE PATH "Path to a JUCE source checkout to build against instead of the installed JUCE")

if(QEL_JUCE_SOURCE_DIR)
  add_subdirectory("${QEL_JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
  get_directory_property(QEL_JUCE_VERSION DIRECTORY "${QEL_JUCE_SOURCE_DIR}" DEFINITION JUCE_VERSION)
else()
  find_package(JUCE CONFIG REQUIRED)
  set(QEL_JUCE_VERSION "${JUCE_VERSION}")
endif()
message(STATUS "Building against JUCE ${QEL_JUCE_VERSION}")

# JUCE settings shared by every target that compiles JUCE's modules.
set(QEL_JUCE_DEFINITIONS
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_USE_WINDOWS_MEDIA_FORMAT=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Gives a target that links a JUCE static library the include paths and
# definitions that library was compiled with, without compiling JUCE again.
function(qel_use_juce_library target library)
  target_link_libraries(${target} PRIVATE ${library})
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE
    $<FILTER:$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>,EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>)
endfunction()

# Gives `target` the JUCE headers and settings that `library` compiles JUCE
# with, and none of `library`'s other include folders (the project's root
# among them): for a kit compiled into the plug-in that must not see it.
function(qel_use_juce_headers target library)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escaped_root "${PROJECT_SOURCE_DIR}")
  target_include_directories(${target} PRIVATE
    $<FILTER:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,EXCLUDE,^${escaped_root}$>)
  target_compile_definitions(${target} PRIVATE
    $<FILTER:$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>,EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>)
endfunction()
