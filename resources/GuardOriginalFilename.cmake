# The generated getNamedResourceOriginalFilename hands its argument to strcmp
# unchecked, so a null name would crash; make it answer null instead.
# Run after juceaide with -DFOLDER=<folder of the generated sources>.
file(GLOB sources "${FOLDER}/*.cpp")
set(unguarded "if (strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
set(guarded "if (resourceNameUTF8 != nullptr && strcmp (namedResourceList[i], resourceNameUTF8) == 0)")

set(found FALSE)
foreach(source IN LISTS sources)
    file(READ "${source}" text)
    string(FIND "${text}" "${unguarded}" at)
    if(NOT at EQUAL -1)
        string(REPLACE "${unguarded}" "${guarded}" text "${text}")
        file(WRITE "${source}" "${text}")
        set(found TRUE)
    endif()
endforeach()

if(NOT found)
    message(FATAL_ERROR "getNamedResourceOriginalFilename not found in ${FOLDER}: check the generated code")
endif()
