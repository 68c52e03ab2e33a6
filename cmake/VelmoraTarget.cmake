# Common settings for every Velmora target: warnings, sanitizers, the include root.
function(velmora_configure target)
  # Designated initializers rely on default member values; GCC 12 still warns about the
  # members they leave out.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(VELMORA_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(VELMORA_SANITIZERS)
  add_compile_options(-fsanitize=${VELMORA_SANITIZERS} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELMORA_SANITIZERS})
endif()
