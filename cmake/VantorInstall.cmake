# SPDX-License-Identifier: GPL-3.0-or-later
# What "cmake --install" puts in place: the programs, their man pages and bash completions, and
# the manager's desktop files (manager/ installs those of its own). With
# VANTOR_INSTALL_SERVICE_FILES (the Debian package's build turns it on) also the service's own
# files at the system's paths: the systemd unit, the system user, the data folder and the
# firewall profiles. debian/ packages what this installs.

option(VANTOR_INSTALL_SERVICE_FILES
       "Install the systemd unit, system user, data folder and firewall profiles" OFF)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${generated})

# The date of the man pages and the metainfo's release: SOURCE_DATE_EPOCH when the package
# build sets it (string(TIMESTAMP) honours it), else the last commit's, else today, so one
# checkout always makes the same files.
function(vantor_release_date variable)
    if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env TZ=UTC git log -1 --date=format-local:%Y-%m-%d --format=%cd
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT date)
        string(TIMESTAMP date %Y-%m-%d UTC)
    endif()
    set(${variable} ${date} PARENT_SCOPE)
endfunction()
vantor_release_date(VANTOR_RELEASE_DATE)

# Man pages, dated.
function(vantor_man_page page section component)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${generated}/${page} @ONLY)
    install(FILES ${generated}/${page} DESTINATION share/man/man${section} COMPONENT ${component})
endfunction()
vantor_man_page(vntserver.8 8 server)
vantor_man_page(vntadmin.1 1 tools)
vantor_man_page(vntclient.1 1 tools)

# The programs.
install(TARGETS vntserver RUNTIME DESTINATION sbin COMPONENT server)
install(TARGETS vntclient vntadmin RUNTIME DESTINATION bin COMPONENT tools)
# "ssh HOST vntserver pipe-bridge" runs with the PATH of an SSH login, which lacks sbin.
file(CREATE_LINK ../sbin/vntserver ${generated}/vntserver SYMBOLIC)
install(FILES ${generated}/vntserver DESTINATION bin COMPONENT server)

install(FILES ${packaging}/bash-completion/vntserver DESTINATION share/bash-completion/completions
        COMPONENT server)
install(FILES ${packaging}/bash-completion/vntadmin ${packaging}/bash-completion/vntclient
        DESTINATION share/bash-completion/completions COMPONENT tools)

# The manager's man page and software-centre entry.
if(VANTOR_MANAGER)
    vantor_man_page(vntmanager.1 1 manager)
    configure_file(${packaging}/example.vantor.vntmanager.metainfo.xml.in
                   ${generated}/example.vantor.vntmanager.metainfo.xml @ONLY)
    install(FILES ${generated}/example.vantor.vntmanager.metainfo.xml DESTINATION share/metainfo
            COMPONENT manager)
endif()

# The service: the unit that "vntserver -install" also writes, with the installed program.
if(VANTOR_INSTALL_SERVICE_FILES)
    set(VNTSERVER_PROGRAM ${CMAKE_INSTALL_PREFIX}/sbin/vntserver)
    configure_file(${packaging}/vantor-server.service.in ${generated}/vantor-server.service @ONLY)
    install(FILES ${generated}/vantor-server.service DESTINATION /lib/systemd/system
            COMPONENT server)
    install(FILES ${packaging}/vantor.sysusers DESTINATION lib/sysusers.d RENAME vantor.conf
            COMPONENT server)
    install(FILES ${packaging}/vantor.tmpfiles DESTINATION lib/tmpfiles.d RENAME vantor.conf
            COMPONENT server)
    install(FILES ${packaging}/firewall/ufw-vantor-server DESTINATION /etc/ufw/applications.d
            RENAME vantor-server COMPONENT server)
    install(FILES ${packaging}/firewall/firewalld-vantor-server.xml
            DESTINATION lib/firewalld/services RENAME vantor-server.xml COMPONENT server)
endif()
