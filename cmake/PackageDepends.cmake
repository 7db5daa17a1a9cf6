# Run by cpack on the staged package tree before the package is made: the package's dependencies from
# the libraries its programs and engine libraries link (dpkg-shlibdeps), the engine libraries being in
# the package itself. CPack's own way (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) would also give the package
# ldconfig scripts for its private library folder, which do nothing there but leave the package in
# state "rc" after removal.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(root "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB programs LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/bin/*")
file(GLOB libraries LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/lib/quenlor6/*.so")
if(NOT programs OR NOT libraries)
    message(FATAL_ERROR "PackageDepends: no programs or engine libraries in ${root}")
endif()
find_program(shlibdeps dpkg-shlibdeps REQUIRED)
# dpkg-shlibdeps wants a debian/control in its folder, and a DEBIAN folder to find the package's own
# libraries through the binaries' $ORIGIN RUNPATH.
file(MAKE_DIRECTORY "${root}/debian" "${root}/DEBIAN")
file(WRITE "${root}/debian/control" "")
execute_process(COMMAND ${shlibdeps} -l${root}/usr/lib/quenlor6 --ignore-missing-info -O ${programs} ${libraries}
                WORKING_DIRECTORY "${root}" OUTPUT_VARIABLE found RESULT_VARIABLE result ERROR_VARIABLE errors
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${root}/debian" "${root}/DEBIAN")
if(NOT result EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "PackageDepends: dpkg-shlibdeps failed: ${errors}")
endif()
string(REPLACE "shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${found}")
