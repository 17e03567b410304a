# The kits (qel::syn, qel::ui) are the maker's reusable code: they know
# nothing of this plug-in. Their sources include from a folder that holds
# only kit/, so a kit file that reached for plugin/ would not compile.
set(QEL_KIT_INCLUDE_ROOT "${CMAKE_BINARY_DIR}/kit-include")
file(MAKE_DIRECTORY "${QEL_KIT_INCLUDE_ROOT}")
file(CREATE_LINK "${PROJECT_SOURCE_DIR}/kit" "${QEL_KIT_INCLUDE_ROOT}/kit" SYMBOLIC)
