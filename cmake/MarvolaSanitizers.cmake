# Sanitizers as a property of the build, not as flag strings: MVL_SANITIZE lists the
# sanitizers (for example "address;undefined") that the INTERFACE target mvl-sanitizers
# gives every target linking it, at compile and at link time. mvl_link_sanitizers() links
# it to every target of the build once they are all defined.
#
# A leak checker must see the command free what it made, so every sanitizer build sets
# MVL_FREE_AT_EXIT, whatever the compiler; other builds leave the run's graph to the
# system at exit.
set(MVL_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address;undefined (empty: none)")
if(MVL_SANITIZE)
  set(mvl_free_default ON)
else()
  set(mvl_free_default OFF)
endif()
option(MVL_FREE_AT_EXIT "Free the command's graph before exit (set by sanitizer builds)" ${mvl_free_default})
if(MVL_SANITIZE AND NOT MVL_FREE_AT_EXIT)
  message(FATAL_ERROR "MVL_SANITIZE needs MVL_FREE_AT_EXIT: a leak checker would take the graph left at exit for a leak")
endif()

add_library(mvl-sanitizers INTERFACE)
if(MVL_SANITIZE)
  list(JOIN MVL_SANITIZE "," mvl_sanitizer_list)
  # -O1 keeps sanitized test runs quick without hiding the places of faults.
  target_compile_options(mvl-sanitizers INTERFACE -fsanitize=${mvl_sanitizer_list} -fno-sanitize-recover=all
                                                  -fno-omit-frame-pointer $<$<CONFIG:Debug>:-O1>)
  target_link_options(mvl-sanitizers INTERFACE -fsanitize=${mvl_sanitizer_list})
endif()

# Links mvl-sanitizers to every library and program defined under `directory`.
function(mvl_link_sanitizers directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE mvl-sanitizers)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    mvl_link_sanitizers(${subdirectory})
  endforeach()
endfunction()
