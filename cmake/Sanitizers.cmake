# Sanitizer builds apply to every target, JUCE included, so that reports
# cover the whole call chain.
if(VANTOR_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VANTOR_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT VANTOR_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VANTOR_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Fuzz builds instrument everything for coverage; the fuzzer's own main is
# linked into the fuzz targets only.
if(VANTOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VANTOR_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
    add_link_options(-fsanitize=address,undefined)
    set(VANTOR_BUILD_TESTS OFF CACHE BOOL "" FORCE)
endif()
