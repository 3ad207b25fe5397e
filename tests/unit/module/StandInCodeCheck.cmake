# Fails when RLUServiceMgr.dll carries code that belongs to a stand-in: the agent's status writer,
# or anything of the stand-ins' namespace. The DLL is read through its symbol table, and the
# reader of the status block must be found there, so a DLL without symbols fails the check rather
# than passing it.
#   cmake -DNM=<nm> -DDLL=<RLUServiceMgr.dll> -P StandInCodeCheck.cmake
execute_process(COMMAND ${NM} -C ${DLL} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${DLL}: ${errors}")
endif()
string(FIND "${symbols}" "rlu::RLUpdateGlobalStatus::Read" at)
if(at LESS 0)
  message(FATAL_ERROR "${DLL} has no symbol table to check (the status reader is not listed)")
endif()
# Plain searches: a regular expression over the whole table takes CMake a minute.
foreach(text "GlobalStatusWriter" "rld::")
  string(FIND "${symbols}" "${text}" at)
  if(NOT at LESS 0)
    string(SUBSTRING "${symbols}" ${at} 120 found)
    message(FATAL_ERROR "${DLL} carries stand-in code: ${found}")
  endif()
endforeach()
