# Use ccache when it is installed: JUCE's modules are the bulk of every clean build.
find_program(QEL_CCACHE ccache)
if(QEL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${QEL_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${QEL_CCACHE}")
endif()
