# Warnings on GCC and Clang: a warning is a bug not yet found. They are
# errors with PBM2WM_WERROR (CI, developers), never in a user's build, where
# a newer compiler's new warning must not stop a release from building.
function(pbm2wm_set_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion
      -Wformat=2 -Wnull-dereference -Wold-style-cast
      $<$<BOOL:${PBM2WM_WERROR}>:-Werror>)
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${PBM2WM_WERROR}>:/WX>)
  endif()
endfunction()
