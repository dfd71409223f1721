# Programs that only run during the build (painters of embedded pictures and the like) are built
# without sanitizers: they never ship, and a sanitizer's runtime would only slow the build.
#
#   rovovez_build_tools_without_sanitizers()   # in the folder of such tools, before their targets
macro(rovovez_build_tools_without_sanitizers)
  get_directory_property(_rovovez_options COMPILE_OPTIONS)
  list(FILTER _rovovez_options EXCLUDE REGEX "-fsanitize")
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_rovovez_options}")
  get_directory_property(_rovovez_options LINK_OPTIONS)
  list(FILTER _rovovez_options EXCLUDE REGEX "-fsanitize")
  set_directory_properties(PROPERTIES LINK_OPTIONS "${_rovovez_options}")
endmacro()
