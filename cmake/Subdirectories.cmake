# rovovez_add_child_directories(): adds every child folder of the current source folder that has a
# CMakeLists.txt, so that a new test, tool or benchmark folder needs no edit of its parent.
function(rovovez_add_child_directories)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
