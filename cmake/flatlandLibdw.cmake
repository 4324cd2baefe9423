# flatland::libdw: elfutils' libdw and libelf, which resolve the functions, files and lines of
# backtraces. Used by the build and, installed beside the package's configuration, by projects
# that link flatland's static archives.
if(NOT TARGET flatland::libdw)
    find_path(FLATLAND_LIBDW_INCLUDE_DIR elfutils/libdwfl.h)
    find_library(FLATLAND_LIBDW_LIBRARY dw)
    find_library(FLATLAND_LIBELF_LIBRARY elf)
    mark_as_advanced(FLATLAND_LIBDW_INCLUDE_DIR FLATLAND_LIBDW_LIBRARY FLATLAND_LIBELF_LIBRARY)
    if(FLATLAND_LIBDW_INCLUDE_DIR AND FLATLAND_LIBDW_LIBRARY AND FLATLAND_LIBELF_LIBRARY)
        add_library(flatland::libdw INTERFACE IMPORTED)
        set_target_properties(flatland::libdw PROPERTIES
            INTERFACE_INCLUDE_DIRECTORIES "${FLATLAND_LIBDW_INCLUDE_DIR}"
            INTERFACE_LINK_LIBRARIES "${FLATLAND_LIBDW_LIBRARY};${FLATLAND_LIBELF_LIBRARY}")
    elseif(CMAKE_FIND_PACKAGE_NAME)
        set(${CMAKE_FIND_PACKAGE_NAME}_FOUND FALSE)
        set(${CMAKE_FIND_PACKAGE_NAME}_NOT_FOUND_MESSAGE
            "elfutils' libdw and libelf were not found (Debian: libdw-dev)")
    else()
        message(FATAL_ERROR "elfutils' libdw and libelf were not found (Debian: libdw-dev)")
    endif()
endif()
