# Build speed for full builds (./test.sh, scripts/run-fuzzers.sh):
#   -DCMAKE_UNITY_BUILD=ON  compiles the sources of each target in batches of
#                           CMAKE_UNITY_BUILD_BATCH_SIZE files, one compiler run each;
#   -DGANTRIX_PCH=ON        precompiles the most used Qt (and GoogleTest) headers once
#                           per header set (GCC) or per target (clang).
# Both are off by default: an incremental build after changing one file stays as fast
# as before. Every source must stay unity-safe (see "Building fast" in the README).

# gantrix_precompile(TARGET [WIDGETS] [TESTS])
# The precompiled headers of a target: QtCore's most used classes, with WIDGETS the
# widget and SQL classes of the window, with TESTS GoogleTest.
# With GCC the targets of one header set share one precompiled header, built once by a
# small host target of that set (gantrix_pch_host): a precompiled header costs as much
# as compiling a batch of sources. The host is built with the same flags as its users;
# GCC warns (-Winvalid-pch) and reads the headers as text if one of them differs.
# Clang refuses a shared header whose macros differ, so it precompiles per target.
function(gantrix_precompile target)
  if(NOT GANTRIX_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(host gantrix_pch_core)
    if(ARG_WIDGETS)
      string(APPEND host _widgets)
    endif()
    if(ARG_TESTS)
      string(APPEND host _tests)
    endif()
    if(NOT TARGET ${host})
      gantrix_pch_host(${host} ${ARGN})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
    return()
  endif()
  gantrix_pch_headers(headers ${ARGN})
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# gantrix_pch_headers(VAR [WIDGETS] [TESTS]): the headers of one set.
function(gantrix_pch_headers var)
  cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
  set(headers <QByteArray> <QByteArrayView> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo>
    <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QLoggingCategory> <QMap>
    <QObject> <QPointer> <QString> <QStringList> <QTimer> <QVariant>
    <algorithm> <functional> <memory> <vector>)
  if(ARG_WIDGETS)
    list(APPEND headers <QApplication> <QCheckBox> <QComboBox> <QLabel> <QLineEdit>
      <QMessageBox> <QPushButton> <QSqlDatabase> <QSqlQuery> <QWidget>)
  endif()
  if(ARG_TESTS)
    list(APPEND headers <QCoreApplication> <QTemporaryDir> <gtest/gtest.h>)
  endif()
  set(${var} ${headers} PARENT_SCOPE)
endfunction()

# gantrix_pch_host(NAME [WIDGETS] [TESTS]): a library of one empty source that
# precompiles one header set for every target of that set.
function(gantrix_pch_host name)
  cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only builds the shared precompiled headers.\n")
  add_library(${name} STATIC ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE Qt6::Core)
  if(ARG_WIDGETS)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Sql)
  endif()
  if(ARG_TESTS)
    target_link_libraries(${name} PRIVATE GTest::gtest)
    target_compile_options(${name} PRIVATE ${GANTRIX_TEST_COMPILE_OPTIONS})
  endif()
  gantrix_pch_headers(headers ${ARGN})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()
