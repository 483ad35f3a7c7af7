# velvo_layer(<name> DIRS <dir>... [EXCLUDE_DIRS <dir>...] LINKS <target>...)
# A static library made of every source below DIRS. Sources include each other
# by their path under src/ ("Platform/Dispatch/Dispatch.h").
set(VELVO_PCH_HEADERS
    <QtCore/QByteArray> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QHash>
    <QtCore/QList> <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QVariant>
    <QtCore/QVariantMap> <functional> <memory> <mutex> <vector>)
# The interface layers and their tests share the widgets headers nearly every file includes.
set(VELVO_PCH_UI_HEADERS
    ${VELVO_PCH_HEADERS} <QtCore/QUrl> <QtGui/QImage> <QtGui/QMouseEvent> <QtGui/QPainter>
    <QtWidgets/QApplication> <QtWidgets/QLabel> <QtWidgets/QWidget>)

# Unity batches never cross a folder: up to eight sources of one folder form a
# batch, so a new file changes the batches of its own folder only.
function(velvo_unity_groups target)
    if(NOT VELVO_UNITY_BUILD)
        return()
    endif()
    set(count_keys)
    foreach(s ${ARGN})
        if(NOT s MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(dir ${s} DIRECTORY)
        file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
        string(MAKE_C_IDENTIFIER "${dir}" key)
        if(NOT DEFINED n_${key})
            set(n_${key} 0)
        endif()
        math(EXPR batch "${n_${key}} / 8")
        math(EXPR n_${key} "${n_${key}} + 1")
        set_source_files_properties(${s} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

function(velvo_layer name)
    cmake_parse_arguments(L "UI" "" "DIRS;EXCLUDE_DIRS;LINKS" ${ARGN})
    set(sources)
    foreach(dir ${L_DIRS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
        list(APPEND sources ${found})
    endforeach()
    foreach(dir ${L_EXCLUDE_DIRS})
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
    endforeach()
    set(has_cpp FALSE)
    foreach(s ${sources})
        if(s MATCHES "\\.cpp$")
            set(has_cpp TRUE)
        endif()
    endforeach()
    if(NOT has_cpp)
        set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
        file(WRITE ${stub} "// ${name} has no sources yet\n")
        list(APPEND sources ${stub})
    endif()
    add_library(${name} STATIC ${sources})
    velvo_unity_groups(${name} ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_LINKS})
    if(has_cpp AND L_UI)
        target_precompile_headers(${name} PRIVATE ${VELVO_PCH_UI_HEADERS})
    elseif(has_cpp)
        target_precompile_headers(${name} PRIVATE ${VELVO_PCH_HEADERS})
    endif()
endfunction()

# velvo_test_programs(<root>): one test program per folder under <root> that
# holds *Test.cpp files; every test runs in its own process (own HOME, fresh
# singletons). Folders that mirror the core (src/Platform without src/Platform/UI,
# and VELVO_CORE_DIRS) make core test programs: linked against the core and the
# platform layer only and run under a QCoreApplication.
function(velvo_is_core_folder rel out)
    set(src "src/${rel}/")
    set(core FALSE)
    foreach(dir src/Platform ${VELVO_CORE_DIRS})
        string(FIND "${src}" "${dir}/" at)
        if(at EQUAL 0)
            set(core TRUE)
        endif()
    endforeach()
    string(FIND "${src}" "src/Platform/UI/" at)
    if(at EQUAL 0)
        set(core FALSE)
    endif()
    # The stand-in's own tests need no interface either.
    string(FIND "${rel}/" "standin/" at)
    if(at EQUAL 0)
        set(core TRUE)
    endif()
    set(${out} ${core} PARENT_SCOPE)
endfunction()

# Seconds a single test may run; instrumented builds raise it.
set(VELVO_TEST_TIMEOUT 180 CACHE STRING "Time limit of one test, in seconds")

function(velvo_test_programs root)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${root}/*Test.cpp)
    set(dirs)
    foreach(s ${test_sources})
        get_filename_component(d ${s} DIRECTORY)
        list(APPEND dirs ${d})
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    foreach(d ${dirs})
        file(RELATIVE_PATH rel ${root} ${d})
        string(REPLACE "/" "_" exe ${rel})
        set(exe "test_${exe}")
        file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.h)
        add_executable(${exe} ${srcs})
        velvo_unity_groups(${exe} ${srcs})
        velvo_is_core_folder(${rel} core)
        if(core)
            target_link_libraries(${exe} PRIVATE velvo_test_main_core velvo_test_support_core)
            set(labels core)
        else()
            target_link_libraries(${exe} PRIVATE velvo_test_support)
            set(labels interface)
        endif()
        if(core)
            target_precompile_headers(${exe} REUSE_FROM velvo_test_support_core)
        else()
            target_precompile_headers(${exe} REUSE_FROM velvo_test_support)
        endif()
        # The programs that start the real program under Xvfb share the session's
        # accessibility bus, whose launcher goes with the X server it started on.
        set(locks)
        if(rel STREQUAL "App" OR rel STREQUAL "EndToEnd")
            set(locks RESOURCE_LOCK accessibility-bus)
        endif()
        # The real applications a font is set in start once for the whole
        # program: it runs as one test, in one process.
        if(rel STREQUAL "DesktopApplications")
            add_test(NAME ${exe} COMMAND ${exe})
            set_tests_properties(${exe} PROPERTIES TIMEOUT 900 ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                 LABELS "${labels}")
            continue()
        endif()
        # The journeys drive the real program step by step, each step bounded by a
        # wait of its own that names it: on a machine loaded three times over they
        # take several times their time at rest, and a stuck step fails by its message first.
        set(timeout ${VELVO_TEST_TIMEOUT})
        if(rel STREQUAL "EndToEnd")
            math(EXPR timeout "${VELVO_TEST_TIMEOUT} * 4")
        endif()
        gtest_discover_tests(${exe}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${labels} ${locks})
    endforeach()
endfunction()
