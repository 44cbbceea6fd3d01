# Warnings are errors on GCC and Clang: a warning is a bug not yet found.
function(pbm2wm_set_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Werror -Wshadow -Wconversion -Wsign-conversion
      -Wformat=2 -Wnull-dereference -Wold-style-cast)
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  endif()
endfunction()
