# Leaves only the public functions global in the engine's object OBJECT. Run with cmake -P and the
# variables OBJECT, NM and OBJCOPY.
#
# GCC's "unique" symbols can be made local only by way of weak ones, so the C++ symbols that the
# object defines are weakened first. Those it only refers to stay strong: a weak reference does not
# make the linker keep the C++ run-time library when it links only the libraries that are needed,
# and a call through it would jump to address 0.
execute_process(
  COMMAND ${NM} --defined-only --format=just-symbols ${OBJECT}
  OUTPUT_VARIABLE defined COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "(^|\n)_Z[^\n]*" cpp_symbols "${defined}")
list(TRANSFORM cpp_symbols STRIP)
list(JOIN cpp_symbols "\n" listed)
file(WRITE ${OBJECT}.weakened "${listed}\n")
execute_process(
  COMMAND ${OBJCOPY} --weaken-symbols=${OBJECT}.weakened ${OBJECT} COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${OBJCOPY} --wildcard --keep-global-symbol=kx_tts* ${OBJECT} COMMAND_ERROR_IS_FATAL ANY)
