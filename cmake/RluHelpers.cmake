# widl with Wine's IDL folder (for oaidl.idl and friends) and stdole2.tlb for importlib, through a
# wrapper that drops its one known false warning.
set(RLU_WIDL ${CMAKE_CURRENT_LIST_DIR}/widl-quiet ${CMAKE_IDL_COMPILER} -m64 -I/usr/include/wine/wine/windows
             -L/usr/lib/x86_64-linux-gnu/wine/x86_64-windows)

# Adds every direct subfolder of DIR that has a CMakeLists.txt, so a new folder needs no edit here.
# Folders named in the cache list RLU_SKIP are left out (to build part of the tree).
set(RLU_SKIP "" CACHE STRING "Folder names to leave out of the build")
function(rlu_add_subdirectories dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ARG_EXCLUDE AND NOT child IN_LIST RLU_SKIP AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# rlu_add_gtest(<name> SOURCES ... [LIBS ...] [TIMEOUT s]
#               [FIXTURES_SETUP ...] [FIXTURES_REQUIRED ...] [RESOURCE_LOCK ...]
#               [PROPERTIES <single-valued ctest properties>...])
# A GoogleTest program run under Wine; each test case becomes one ctest test with a timeout.
# The list-valued properties have keywords of their own: gtest_discover_tests keeps only the
# first value of a list, so they are set on the discovered tests by a script of ours that ctest
# reads after the discovered list.
function(rlu_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT"
    "SOURCES;LIBS;PROPERTIES;FIXTURES_SETUP;FIXTURES_REQUIRED;RESOURCE_LOCK" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE rlu_warnings)
  target_link_libraries(${name} PRIVATE rlu_test_support ${ARG_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})

  set(list_properties)
  foreach(property FIXTURES_SETUP FIXTURES_REQUIRED RESOURCE_LOCK)
    if(ARG_${property})
      string(APPEND list_properties " ${property} \"${ARG_${property}}\"")
    endif()
  endforeach()
  if(list_properties)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_list_properties.cmake)
    file(WRITE ${script}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${list_properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# rlu_add_library(<folder> SOURCES ... [DEPS <other folders>...] [LIBS <other libraries>...])
# One folder of the core: the static library rlu_<folder>, compiled as part of RLUServiceMgr.dll.
# Every folder of the core that holds sources is one such library, a subfolder too (its parent
# adds it and names it in DEPS); each names every folder (DEPS) and generated interface library
# (LIBS rlu_idl, rld_agent_idl) whose code or headers it uses.
function(rlu_add_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  set(target rlu_${folder})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE rlu_warnings)
  # Classes exported by the DLL are declared with RLUSERVICEMGR_API: exported when the core is
  # compiled, plain for the unit tests that link the core statically.
  target_compile_definitions(${target} PRIVATE RLUSERVICEMGR_BUILD INTERFACE RLUSERVICEMGR_STATIC)
  list(TRANSFORM ARG_DEPS PREPEND rlu_)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY RLU_CORE_LIBS ${target})
endfunction()

# rlu_public_headers(<headers>...): headers of classes the DLL exports, shipped flat in
# <build>/sdk/include beside the import library in <build>/sdk/lib.
function(rlu_public_headers)
  foreach(header IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY RLU_PUBLIC_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
  endforeach()
endfunction()
