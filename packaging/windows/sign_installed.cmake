# Run as the last step of an installation (cpack, make_installer.sh): when GAVELO_SIGN_CERT names
# a certificate, signs the program and the DLLs built here with sign.sh (GAVELO_SIGN_SCRIPT).
# MinGW's runtime DLLs are Debian's build, not ours, and stay as they come.
if("$ENV{GAVELO_SIGN_CERT}" STREQUAL "")
    return()
endif()
file(GLOB_RECURSE binaries "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.dll" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.exe")
foreach(binary IN LISTS binaries)
    get_filename_component(name "${binary}" NAME)
    if(name MATCHES "^(libstdc\\+\\+-6|libgcc_s_seh-1|libwinpthread-1)\\.dll$")
        continue()
    endif()
    execute_process(COMMAND "${GAVELO_SIGN_SCRIPT}" "${binary}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
