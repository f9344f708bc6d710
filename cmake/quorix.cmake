# Flags shared by every target of our own code.
set(QUORIX_WARNINGS -Wall -Wextra -Werror)
get_filename_component(QUORIX_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)

# Library code: no exceptions, no RTTI; the toolkit reports failures by return values.
function(quorix_library_code target)
  target_compile_options(${target} PRIVATE ${QUORIX_WARNINGS}
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  target_include_directories(${target} PUBLIC
    ${QUORIX_ROOT}/include ${QUORIX_ROOT})
  if(QUORIX_PPC)
    # No small-data sections: constant records with addresses would land in
    # the writable .sdata instead of read-only-after-relocation data.
    target_compile_options(${target} PRIVATE -G 0)
  endif()
endfunction()

# Sources that use the vector unit are compiled with it only on PowerPC and
# are chosen at run time by the capability word; everything else is built
# for the baseline processor (cmake/toolchain-ppc.cmake), and
# scripts/check_vector_code.py holds the library to that.
function(quorix_altivec_sources)
  if(QUORIX_PPC)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-mcpu=7450;-maltivec;-mabi=altivec")
  endif()
endfunction()
