# The layers of the library in the build. From the bottom: the runtime layer
# (over the platform stand-ins), the toolkit (crypto/), the providers, TLS
# and QUIC (ssl/) and the shell (frame/). Each layer is an object library
# made by quorix_layer() from the sources its folder's CMakeLists.txt lists;
# the shell links them into the library file and the static archive.
#
# The build refuses an include that runs up the layers: each layer compiles
# against a view of the tree made of symbolic links, in the build folder
# (layers/<layer>/), that holds only its own folders and those below it.
# Includes are spelled from the root of the tree ("crypto/bn/bn_local.h",
# "include/internal/err.h", "runtime/runtime.h") or, for the public headers,
# from include/ ("korvane/bio.h"), so the view and its include/ are the whole
# include path; a header a layer may not reach is simply not there, and
# `#include "providers/..."` in crypto/ fails to compile. A header beside the
# including file is found beside it, as always.
#
# The view holds whole folders, so that a lower header the layer does reach
# can include what it needs below (runtime/runtime.h reaches the platform
# stand-ins for the toolkit). The finer rules (the toolkit reaches the runtime
# only through runtime/runtime.h and never names the platform itself, public
# headers include only public headers) are scripts/check/check_includes.py's,
# whose table (LAYERS, MAY_INCLUDE) names the same folders.
set(QUORIX_LAYERS runtime toolkit providers ssl frame)
set(QUORIX_LAYER_runtime_FOLDERS platform include/quorix runtime)
set(QUORIX_LAYER_toolkit_FOLDERS crypto include/internal include/korvane)
set(QUORIX_LAYER_providers_FOLDERS providers)
set(QUORIX_LAYER_ssl_FOLDERS ssl)
set(QUORIX_LAYER_frame_FOLDERS frame)

# Makes the view of LAYER over the tree ROOT (default: this tree) in the
# folder INTO (default: <build>/layers) and sets VAR to it. The view is made
# anew at each configuration, so a folder that leaves a layer leaves its view.
function(quorix_layer_view var layer)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ROOT;INTO" "")
  if(NOT layer IN_LIST QUORIX_LAYERS)
    message(FATAL_ERROR "${layer} is not one of the layers: ${QUORIX_LAYERS}")
  endif()
  if(NOT arg_ROOT)
    set(arg_ROOT ${QUORIX_ROOT})
  endif()
  if(NOT arg_INTO)
    set(arg_INTO ${CMAKE_BINARY_DIR}/layers)
  endif()
  set(view ${arg_INTO}/${layer})
  # Removes the links themselves, never what they point to.
  file(REMOVE_RECURSE ${view})
  foreach(below IN LISTS QUORIX_LAYERS)
    foreach(folder IN LISTS QUORIX_LAYER_${below}_FOLDERS)
      if(EXISTS ${arg_ROOT}/${folder})
        get_filename_component(parent ${view}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${arg_ROOT}/${folder} ${view}/${folder} SYMBOLIC)
      endif()
    endforeach()
    if(below STREQUAL layer)
      break()
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${view}/include)
  set(${var} ${view} PARENT_SCOPE)
endfunction()

# Errors record the module that raised them as its path without extension.
# Source properties belong to the folder that sets them, so each folder that
# makes a target of library code names its own sources.
function(quorix_module_names)
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel ${QUORIX_ROOT} ${src})
    string(REGEX REPLACE "\\.[^./]*$" "" rel "${rel}")
    set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS "KRVN_FILE=\"${rel}\"")
  endforeach()
endfunction()

# quorix_layer(TARGET LAYER SOURCES...): the object library of one layer.
# Of the sources given, the AltiVec files (*_altivec.cc) are compiled only on
# PowerPC, with the vector unit; the x86-64 host's own code (x86_64/ folders)
# only on that host; the PowerPC assembly (*_ppc.S) only on PowerPC, where it
# replaces its portable twin.
function(quorix_layer target layer)
  set(sources ${ARGN})
  if(QUORIX_PPC)
    set(altivec ${sources})
    list(FILTER altivec INCLUDE REGEX "_altivec\\.cc$")
    if(altivec)
      quorix_altivec_sources(${altivec})
    endif()
  else()
    list(FILTER sources EXCLUDE REGEX "_altivec\\.cc$")
    list(FILTER sources EXCLUDE REGEX "_ppc\\.S$")
  endif()
  if(NOT QUORIX_X86_64)
    list(FILTER sources EXCLUDE REGEX "/x86_64/[^/]*$")
  endif()
  quorix_module_names(${sources})
  add_library(${target} OBJECT ${sources})
  quorix_library_code(${target} LAYER ${layer})
  target_compile_options(${target} PRIVATE -fvisibility=hidden)
  if(QUORIX_LTO)
    # Each object also keeps its ordinary code, which the archive of parts
    # (frame/CMakeLists.txt) links.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-flto -ffat-lto-objects>)
    # The x86-64 files stay out of it: their routines are written in
    # assembly at file level, where the link-time optimiser does not see
    # them.
    set(apart ${sources})
    list(FILTER apart INCLUDE REGEX "/x86_64/[^/]*$")
    if(apart)
      set_property(SOURCE ${apart} APPEND PROPERTY COMPILE_OPTIONS -fno-lto)
    endif()
  endif()
endfunction()
