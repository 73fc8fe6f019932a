# Build speed for full builds (./test.sh, scripts/run-fuzzers.sh):
#   -DCMAKE_UNITY_BUILD=ON  compiles the sources of each target in batches of
#                           CMAKE_UNITY_BUILD_BATCH_SIZE files, one compiler run each;
#   -DGANTRIX_PCH=ON        precompiles the most used Qt (and GoogleTest) headers once
#                           per target.
# Both are off by default: an incremental build after changing one file stays as fast
# as before. Every source must stay unity-safe (see "Building fast" in the README).

# gantrix_precompile(TARGET [WIDGETS] [TESTS])
# The precompiled headers of a target: QtCore's most used classes, with WIDGETS the
# widget and SQL classes of the window, with TESTS GoogleTest.
function(gantrix_precompile target)
  if(NOT GANTRIX_PCH)
    return()
  endif()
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
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
