# Debian packages: vantor-server, vantor-manager and vantor-tools, made by "cpack -G DEB" in a
# build folder (scripts/package.sh configures a Release build for it). The files that only a
# package needs (unit, system user, data folder, Debian documents) are installed only for a
# component, so "cmake --install" still puts the programs, man pages and desktop files under
# its prefix without touching /lib or /var.

set(VANTOR_DEB_RELEASE 1 CACHE STRING "Debian revision of the packages (VERSION-REVISION)")
set(VANTOR_DEB_MAINTAINER "Vantor Maintainers <packages@vantor.example>"
    CACHE STRING "Maintainer field of the Debian packages")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated})
set(VANTOR_DEB_VERSION ${PROJECT_VERSION}-${VANTOR_DEB_RELEASE})
# The last commit's time (else now, outside a git work tree) dates the changelog and the
# metainfo, so one checkout always makes the same files.
function(vantor_commit_time variable format)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env TZ=UTC git log -1 --date=format-local:${format} --format=%cd
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT time)
        string(TIMESTAMP time ${format} UTC)
    endif()
    set(${variable} ${time} PARENT_SCOPE)
endfunction()
vantor_commit_time(VANTOR_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000")
vantor_commit_time(VANTOR_RELEASE_DATE "%Y-%m-%d")

# Gzips a file as Debian wants it (best compression, no name or time in the header).
function(vantor_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "gzip -9n < '${source}' > '${output}'"
        DEPENDS ${source} VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY vantor_gzipped ${output})
endfunction()

# Man pages, for every install.
foreach(page vntserver.8 vntadmin.1 vntclient.1 vntmanager.1)
    vantor_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page} ${generated}/${page}.gz)
endforeach()
install(FILES ${generated}/vntserver.8.gz DESTINATION share/man/man8 COMPONENT server)
install(FILES ${generated}/vntadmin.1.gz ${generated}/vntclient.1.gz
        DESTINATION share/man/man1 COMPONENT tools)

# The programs.
install(TARGETS vntserver RUNTIME DESTINATION sbin COMPONENT server)
install(TARGETS vntclient vntadmin RUNTIME DESTINATION bin COMPONENT tools)
# "ssh HOST vntserver pipe-bridge" runs with the PATH of an SSH login, which lacks sbin.
file(CREATE_LINK ../sbin/vntserver ${generated}/vntserver SYMBOLIC)
install(FILES ${generated}/vntserver DESTINATION bin COMPONENT server)

# The service: the unit that "vntserver -install" also writes, the system user, the data folder.
set(VNTSERVER_PROGRAM /usr/sbin/vntserver)
configure_file(${packaging}/vantor-server.service.in ${generated}/vantor-server.service @ONLY)
install(FILES ${generated}/vantor-server.service DESTINATION /lib/systemd/system
        COMPONENT server EXCLUDE_FROM_ALL)
install(FILES ${packaging}/vantor.sysusers DESTINATION lib/sysusers.d RENAME vantor.conf
        COMPONENT server EXCLUDE_FROM_ALL)
install(DIRECTORY DESTINATION /var/lib/vantor COMPONENT server EXCLUDE_FROM_ALL)

# The manager's software-centre entry.
if(VANTOR_MANAGER)
    install(FILES ${generated}/vntmanager.1.gz DESTINATION share/man/man1 COMPONENT manager)
    configure_file(${packaging}/example.vantor.vntmanager.metainfo.xml.in
                   ${generated}/example.vantor.vntmanager.metainfo.xml @ONLY)
    install(FILES ${generated}/example.vantor.vntmanager.metainfo.xml DESTINATION share/metainfo
            COMPONENT manager)
    set(components server manager tools)
else()
    set(components server tools)
endif()

# Copyright and changelog in every package's documentation folder.
configure_file(${packaging}/changelog.in ${generated}/changelog.Debian @ONLY)
vantor_gzip(${generated}/changelog.Debian ${generated}/changelog.Debian.gz)
foreach(component ${components})
    install(FILES ${packaging}/copyright ${generated}/changelog.Debian.gz
            DESTINATION share/doc/vantor-${component} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

get_property(gzipped DIRECTORY PROPERTY vantor_gzipped)
add_custom_target(vantor_packaging_files ALL DEPENDS ${gzipped})

# cpack packages what is built; it does not build everything first (scripts/package.sh builds,
# and the tests package the build under test without waiting for a check of the whole tree).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantor)
set(CPACK_PACKAGE_VENDOR "The Vantor developers")
set(CPACK_PACKAGE_CONTACT ${VANTOR_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VANTOR_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.vantor.example/)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME vantor-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "systemd | systemd-standalone-sysusers | systemd-sysusers")
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS vantor-tools)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${packaging}/server/postinst ${packaging}/server/prerm ${packaging}/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
"shares one phrase file with the workstations of an office
vntserver holds the central phrase file, the snippet library of the
text-expansion program on every workstation. It serves the workstations over
TCP (download, edit lock, upload), answers discovery requests over UDP, keeps
the clients with their rights and a block list, and backs the file up before
every upload.

The package runs it as the systemd service vantor-server under the system user
vantor, with its data in /var/lib/vantor.")

set(CPACK_DEBIAN_MANAGER_PACKAGE_NAME vantor-manager)
set(CPACK_DEBIAN_MANAGER_PACKAGE_RECOMMENDS openssh-client)
set(CPACK_DEBIAN_MANAGER_DESCRIPTION
"desktop program to administer a Vantor server
The Vantor Client Manager connects to a Vantor server on this computer, or on
another one over SSH. It shows the workstations with their rights, status and
usage, grants rights, blocks workstations, edits the server's settings, shows
its log, finds servers on the network and guides the first set-up.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vantor-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS openssh-client)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
"command-line tools for a Vantor server
vntadmin administers a Vantor server through its admin socket, on this
computer or over SSH: state, clients, log, settings, rights, backups.
vntclient speaks the workstations' protocol (status, download, upload, edit
lock) for scripts and health checks.")

include(CPack)
