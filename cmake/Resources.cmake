# Module resources: files embedded into a module at build time and found at run time through
# FindResourceA (platform/kernel/kernel.h) by module handle, type and id.
#
#   rovovez_add_resources(<target> TYPE <type> ID <id> FILE <path>)
#   rovovez_add_resources(<target> TYPE STRING ID <id> TEXT <text>)
#
# TYPE is RCDATA, STRING, a number, or a name such as REGISTRY or TYPELIB; ID is a number or a
# name. A relative FILE is taken from the current source folder, else the current binary folder;
# it may be the OUTPUT of an add_custom_command (a file generated at build time). Call it as often
# as needed: all resources of a target go into one generated source that defines the module's
# resource table (the exported function named by ROVOVEZ_RESOURCE_TABLE_SYMBOL).
#
#   rovovez_add_typelib(<target> FUNCTION <name> SOURCES <file>... [HEADER <header>])
#
# builds a small generator from SOURCES that serialises `const com::TypeLibraryDescription&
# <name>()` (declared in HEADER, or at global scope) and embeds the result as TYPELIB 1.

set(ROVOVEZ_RESOURCES_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ResourcesEmbed.cmake)

function(rovovez_add_resources target)
  cmake_parse_arguments(R "" "TYPE;ID;FILE;TEXT" "" ${ARGN})
  if(NOT DEFINED R_TYPE OR NOT DEFINED R_ID)
    message(FATAL_ERROR "rovovez_add_resources(${target}): TYPE and ID are required")
  endif()
  if(DEFINED R_FILE AND DEFINED R_TEXT)
    message(FATAL_ERROR "rovovez_add_resources(${target}): give FILE or TEXT, not both")
  endif()
  string(TOUPPER "${R_TYPE}" type)
  if(type STREQUAL "RCDATA")
    set(type 10)
  elseif(type STREQUAL "STRING")
    set(type 6)
  endif()
  if(NOT "${type}" MATCHES "^[0-9]+$" AND NOT "${type}" MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "rovovez_add_resources(${target}): bad TYPE '${R_TYPE}'")
  endif()
  if(NOT "${R_ID}" MATCHES "^[0-9]+$" AND NOT "${R_ID}" MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "rovovez_add_resources(${target}): bad ID '${R_ID}'")
  endif()

  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  if(DEFINED R_TEXT)
    set(file ${folder}/text_${type}_${R_ID}.txt)
    file(GENERATE OUTPUT ${file} CONTENT "${R_TEXT}")
  elseif(DEFINED R_FILE)
    if(IS_ABSOLUTE "${R_FILE}")
      set(file ${R_FILE})
    elseif(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${R_FILE})
      set(file ${CMAKE_CURRENT_SOURCE_DIR}/${R_FILE})
    else()
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${R_FILE})
    endif()
  else()
    message(FATAL_ERROR "rovovez_add_resources(${target}): FILE or TEXT is required")
  endif()

  set_property(TARGET ${target} APPEND PROPERTY ROVOVEZ_RESOURCES "${type}|${R_ID}|${file}")
  set_property(TARGET ${target} APPEND PROPERTY ROVOVEZ_RESOURCE_FILES "${file}")

  get_property(prepared TARGET ${target} PROPERTY ROVOVEZ_RESOURCES_PREPARED)
  if(prepared)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY ROVOVEZ_RESOURCES_PREPARED TRUE)
  set(manifest ${folder}/manifest.txt)
  set(source ${folder}/resources.cpp)
  file(GENERATE OUTPUT ${manifest}
       CONTENT "$<JOIN:$<TARGET_PROPERTY:${target},ROVOVEZ_RESOURCES>,\n>\n")
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUTPUT=${source} -P ${ROVOVEZ_RESOURCES_EMBED_SCRIPT}
    DEPENDS ${manifest} ${ROVOVEZ_RESOURCES_EMBED_SCRIPT} "$<TARGET_PROPERTY:${target},ROVOVEZ_RESOURCE_FILES>"
    COMMENT "Embedding the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()

function(rovovez_add_typelib target)
  cmake_parse_arguments(T "" "FUNCTION;HEADER" "SOURCES" ${ARGN})
  if(NOT T_FUNCTION OR NOT T_SOURCES)
    message(FATAL_ERROR "rovovez_add_typelib(${target}): FUNCTION and SOURCES are required")
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(main ${folder}/typelib_main.cpp)
  if(T_HEADER)
    set(declaration "#include \"${T_HEADER}\"")
  else()
    set(declaration "const com::TypeLibraryDescription& ${T_FUNCTION}();")
  endif()
  file(GENERATE OUTPUT ${main} CONTENT "// Generated: writes the serialised type library of ${target}.
#include <cstdio>
#include <string>
#include \"platform/com/typelib.h\"
${declaration}
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string text = com::SerializeTypeLibrary(${T_FUNCTION}());
    std::FILE* out = std::fopen(argv[1], \"wb\");
    if (!out) return 1;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
")
  set(generator ${target}_typelib_generator)
  add_executable(${generator} ${main} ${T_SOURCES})
  target_link_libraries(${generator} PRIVATE platform)
  set_target_properties(${generator} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder}
                                                BUILD_RPATH "${ROVOVEZ_BIN_DIR}")
  set(library ${folder}/typelib.txt)
  add_custom_command(
    OUTPUT ${library}
    COMMAND ${generator} ${library}
    DEPENDS ${generator}
    COMMENT "Writing the type library of ${target}"
    VERBATIM)
  rovovez_add_resources(${target} TYPE TYPELIB ID 1 FILE ${library})
endfunction()
