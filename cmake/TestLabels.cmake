# Every test carries labels, so one kind can be run alone (ctest -L store): the first part of
# its name (store, exchange, windows, packaging, fuzz, scripts, …); a test run under wine also
# carries "wine" and the kind it tests (wine/store/tst_x: wine and store); and the slow ones,
# named in GAVELO_SLOW_TESTS, carry "slow" (ctest -LE slow leaves them out).
# The kill tests, the fetches against a server that answers late, the installation checks and
# the fuzz runs: each takes several seconds, under wine ten or more.
set(GAVELO_SLOW_TESTS
    tst_csvimportkill tst_restorecrash tst_recordsavekill tst_recordfetch tst_newregister
    tst_getauinfo tst_rowsreport installer_check start_check win32_registry debian_package
    install_tree fuzz_answer_reader fuzz_settlement_sum fuzz_csv_reader fuzz_restore)

# Labels every test of the calling folder made so far; call it at the end of a folder's list.
function(gavelo_label_tests)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test ${tests})
        string(REPLACE "/" ";" parts "${test}")
        list(GET parts 0 kind)
        set(labels ${kind})
        list(LENGTH parts count)
        if(kind STREQUAL "wine" AND count GREATER 2)
            list(GET parts 1 tested)
            list(APPEND labels ${tested})
        endif()
        get_filename_component(program "${test}" NAME)
        if(program IN_LIST GAVELO_SLOW_TESTS OR test IN_LIST GAVELO_SLOW_TESTS)
            list(APPEND labels slow)
        endif()
        set_tests_properties(${test} PROPERTIES LABELS "${labels}")
    endforeach()
endfunction()
