# rs_glob_sources(VAR DIR): every .cpp below DIR. Each library collects its folder so that
# adding a file to a subsystem needs no edit of a shared list.
function(rs_glob_sources var dir)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${_files} PARENT_SCOPE)
endfunction()
