# Compiler settings shared by every target of the project.

# Results must repeat from compiler to compiler: no contraction into fused multiply-adds,
# no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math -fno-strict-aliasing)

add_library(rip_warnings INTERFACE)
target_compile_options(rip_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(RIP_WERROR)
  target_compile_options(rip_warnings INTERFACE -Werror)
endif()

if(RIP_SANITIZE)
  add_compile_options(-fsanitize=${RIP_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${RIP_SANITIZE})
endif()

if(RIP_BUILD_FUZZ)
  # The whole library is instrumented for coverage, so the fuzzers see into it. Every finding
  # of the sanitizers stops the run, so that fuzzing never passes over undefined behaviour.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
