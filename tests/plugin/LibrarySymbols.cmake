# Checks the plugin library's symbols with nm: it exports its factory registration
# alone, and it defines its own instantiation of the string-property machinery.
# Run with -DNM=<nm> -DLIBRARY=<path>.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE exported RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm cannot read ${LIBRARY}")
endif()
string(REGEX REPLACE "[0-9a-f]+ [A-Za-z] " "" exported "${exported}")
string(STRIP "${exported}" exported)
if(NOT exported STREQUAL "DyadformFactoryInitializer")
  message(FATAL_ERROR "the plugin exports more than its registration:\n${exported}")
endif()

execute_process(COMMAND ${NM} -C --defined-only ${LIBRARY} OUTPUT_VARIABLE defined)
foreach(needed IN ITEMS
    "mvl::MutableContainer<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > >::set("
    "mvl::MutableContainer<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > >::hashtovect("
    "mvl::IteratorVect<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > >::next("
    "mvl::IteratorHash<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > >::next("
    "mvl::AbstractProperty<mvl::StringType, mvl::StringType, mvl::PropertyInterface>::setEdgeStringValue("
    "GraphEltIterator<mvl::node>::next("
    "GraphEltIterator<mvl::edge>::next(")
  string(FIND "${defined}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the plugin does not define ${needed}...)")
  endif()
endforeach()
