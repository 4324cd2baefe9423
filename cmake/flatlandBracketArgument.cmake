# Writing a value into generated CMake code as one literal argument.
#
# A bracket argument, [==[...]==], is the one CMake form that reads back byte for byte: no
# variable references, no escape sequences, no splitting on ';', and brackets inside it do not
# nest. Quoted arguments would expand ${...} and escape sequences, and unquoted ones split on ';'
# and whitespace, so every value that reaches generated code (test names, executable paths,
# extra arguments, property values) goes through here.
include_guard(GLOBAL)
# Functions keep the policies of their definition; a caller's older settings, or none at all
# while ctest reads its test files, must not change how they run.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# Sets `out` to `value` written as a bracket argument. Its level (the number of '=') is the
# smallest whose closing "]=...=]" does not already occur in the value, nor start in its last
# characters: "a]" written as [[a]]] would end at the first "]]". A leading line feed would be
# dropped by the reader, so it is written twice.
function(_flatland_bracket_argument out value)
    set(equals "")
    while(TRUE)
        string(FIND "${value}]${equals}" "]${equals}]" early_close)
        if(early_close EQUAL -1)
            break()
        endif()
        string(APPEND equals "=")
    endwhile()
    if(value MATCHES "^\n")
        string(PREPEND value "\n")
    endif()
    set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

cmake_policy(POP)
