# The command under hostile input and a failing environment: unusual tables it must
# write as parseable XML, and bad input, unreadable or unwritable places and a full disk
# it must refuse without touching an existing output.
if(TARGET dyadform)
  add_test(NAME HostileInput
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/hostile_input.py $<TARGET_FILE:dyadform>)
  set_tests_properties(HostileInput PROPERTIES TIMEOUT 1200)
endif()
