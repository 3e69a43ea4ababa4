# Compiles and links the Win32 host sources and the resource script with
# mingw-w64, then checks that the program carries its version, manifest and
# icon resources. Invoked by CTest with CXX, WINDRES, HOST, STUB and OUT.

if(NOT CXX OR NOT WINDRES)
  message(FATAL_ERROR "mingw-w64 is missing: install it with scripts/bootstrap.sh")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

set(flags -std=c++20 -Wall -Wextra -Werror -municode -DUNICODE -D_UNICODE -I${HOST})
set(objects)
foreach(src win32_main.cpp win32_console.cpp win32_theme.cpp host_text.cpp)
  get_filename_component(name ${src} NAME_WE)
  execute_process(COMMAND ${CXX} ${flags} -c ${HOST}/${src} -o ${OUT}/${name}.o
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${src} does not compile for Windows:\n${out}${err}")
  endif()
  list(APPEND objects ${OUT}/${name}.o)
endforeach()
# The application's Win32 pieces that are free of Qt (the peer check of the
# single-instance hand-off).
execute_process(COMMAND ${CXX} -std=c++20 -Wall -Wextra -Werror -I${APP} -c ${APP}/main/peer_identity.cpp
    -o ${OUT}/peer_identity.o
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "app/main/peer_identity.cpp does not compile for Windows:\n${out}${err}")
endif()

# The Windows share UI (free of Qt), linked into a small program that calls
# it, so that every Win32 and COM symbol it needs resolves.
execute_process(COMMAND ${CXX} ${flags} -I${APP} -c ${APP}/services/share_service_windows.cpp
    -o ${OUT}/share_service_windows.o
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "app/services/share_service_windows.cpp does not compile for Windows:\n${out}${err}")
endif()
file(WRITE ${OUT}/share_check.cpp
  "#include \"services/share_service_windows.h\"\n"
  "#include <windows.h>\n"
  "int wmain() { winshare::showShareUi(GetConsoleWindow(), L\"t\", L\"x\", L\"c:/f.png\", [](const std::wstring&) {}); return 0; }\n")
execute_process(COMMAND ${CXX} ${flags} -I${APP} ${OUT}/share_check.cpp ${OUT}/share_service_windows.o -static
    -lole32 -o ${OUT}/share_check.exe
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Windows share UI does not link:\n${out}${err}")
endif()

execute_process(COMMAND ${CXX} ${flags} -c ${STUB} -o ${OUT}/stub.o
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "stub does not compile:\n${err}")
endif()

execute_process(COMMAND ${WINDRES} --input-format=rc --output-format=coff
    -I${HOST}/resources ${HOST}/resources/quellbrix.rc -o ${OUT}/resources.o
  WORKING_DIRECTORY ${HOST}/resources
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quellbrix.rc does not compile:\n${err}")
endif()

execute_process(COMMAND ${CXX} -municode -mwindows -static
    ${objects} ${OUT}/peer_identity.o ${OUT}/stub.o ${OUT}/resources.o
    -lole32 -ldwmapi -lcomctl32 -lshell32 -ladvapi32 -luser32
    -o ${OUT}/Quellbrix.exe
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Windows host does not link:\n${err}")
endif()

# The resources made it into the program.
file(READ ${OUT}/Quellbrix.exe exe HEX)
function(expect_utf16 text)
  set(hex "")
  string(LENGTH "${text}" n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${text}" ${i} 1 ch)
    string(HEX "${ch}" h)
    string(APPEND hex "${h}00")
  endforeach()
  string(FIND "${exe}" "${hex}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Quellbrix.exe lacks the version text \"${text}\"")
  endif()
endfunction()
foreach(text "Tessarind" "Quellbrix.exe" "1.0.9+30" "InternalName" "ProductName")
  expect_utf16("${text}")
endforeach()
foreach(text "PerMonitorV2" "asInvoker" "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a")
  string(HEX "${text}" hex)
  string(FIND "${exe}" "${hex}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Quellbrix.exe lacks \"${text}\" in its manifest")
  endif()
endforeach()
# File version 1.0.9.30 in VS_FIXEDFILEINFO: dwFileVersionMS 0x00010000, LS 0x0009001E.
string(FIND "${exe}" "bd04effe00000100000001001e000900" at)
if(at EQUAL -1)
  message(FATAL_ERROR "Quellbrix.exe lacks the fixed file version 1.0.9.30")
endif()
# Icon group 101 (RT_GROUP_ICON) and manifest 1 are in the resource directory.
execute_process(COMMAND ${WINDRES} --input-format=coff --output-format=rc ${OUT}/resources.o
  OUTPUT_VARIABLE rc_text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT rc_text MATCHES "101 14 /\\* RT_GROUP_ICON" OR NOT rc_text MATCHES "1 24 /\\* RT_MANIFEST")
  message(FATAL_ERROR "the resources lack icon group 101 or the manifest")
endif()
message(STATUS "Windows host compiled, linked and resourced with mingw-w64")
