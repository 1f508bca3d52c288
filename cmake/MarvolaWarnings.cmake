# Warnings are set per target, never through CMAKE_CXX_FLAGS.
function(mvl_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
  if(MVL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
