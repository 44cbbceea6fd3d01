# AddressSanitizer and UndefinedBehaviorSanitizer on every target, stopping at
# the first finding so that a test cannot pass over one.
if(PBM2WM_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer's coverage on every target; the fuzz executables add the driver.
if(PBM2WM_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -g)
  add_link_options(-fsanitize=address,undefined)
endif()
