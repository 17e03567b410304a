# Optional sanitizer builds: AddressSanitizer with UBSan for the editor
# lifetime tests, ThreadSanitizer for the multi-instance stress run. Each is a
# build tree of its own, JUCE included, since instrumented and plain code
# cannot be mixed.
option(QEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QEL_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)

if(QEL_SANITIZE AND QEL_SANITIZE_THREAD)
  message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot share a build")
endif()

if(QEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QEL_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
