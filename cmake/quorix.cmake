# Flags shared by every target of our own code.
set(QUORIX_WARNINGS -Wall -Wextra -Werror)
get_filename_component(QUORIX_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)

# Library code: no exceptions, no RTTI; the toolkit reports failures by return values.
# With LAYER, the target sees only that layer's view of the tree
# (cmake/layers.cmake); without, the whole tree, and so does what links it.
function(quorix_library_code target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LAYER" "")
  target_compile_options(${target} PRIVATE ${QUORIX_WARNINGS}
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  if(arg_LAYER)
    quorix_layer_view(view ${arg_LAYER})
    target_include_directories(${target} PRIVATE ${view}/include ${view})
  else()
    target_include_directories(${target} PUBLIC
      ${QUORIX_ROOT}/include ${QUORIX_ROOT})
  endif()
  if(QUORIX_PPC)
    # No small-data sections: constant records with addresses would land in
    # the writable .sdata instead of read-only-after-relocation data.
    target_compile_options(${target} PRIVATE -G 0)
  endif()
endfunction()

# Sources that use the vector unit are compiled with it only on PowerPC and
# are chosen at run time by the capability word; everything else is built
# for the baseline processor (cmake/toolchain-ppc.cmake), and
# scripts/check/check_vector_code.py holds the library to that.
function(quorix_altivec_sources)
  if(QUORIX_PPC)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-mcpu=7450;-maltivec;-mabi=altivec")
  endif()
endfunction()

# A C program built as a real one is: only what a program gets on its include
# path (include/ and the system's SDK, whose stand-in is platform/sdk), and the
# system's libraries at link time. The stand-ins' archive is linked by file so
# that none of the tree's own include folders come with it.
function(quorix_program target)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF LINKER_LANGUAGE CXX)
  target_compile_options(${target} PRIVATE ${QUORIX_WARNINGS} -pedantic)
  target_include_directories(${target} PRIVATE ${QUORIX_ROOT}/include ${QUORIX_ROOT}/platform/sdk)
  target_link_libraries(${target} PRIVATE $<TARGET_FILE:quorix_platform> ${CMAKE_DL_LIBS} Threads::Threads)
  add_dependencies(${target} quorix_platform quorix_library)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
