#pragma once

// A station working folder for the report tests: "<root>/bin" is the working
// folder, "<root>/database/database.db" the local database (created with its
// seed rows), "<root>/html" the report template's folder.

#include "LocalDatabaseFixture.h"

#include "records/LocalDatabase.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

namespace recordstest {

class ReportTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(root.filePath(QStringLiteral("bin"))));
        ASSERT_TRUE(openFresh());
    }

    void TearDown() override
    {
        QDir::setCurrent(previousFolder);
        LocalDatabaseTest::TearDown();
    }

    // Inserts a MEASURE row from column names; other columns stay NULL.
    static void insertMeasure(const QVariantMap &columns)
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery query;
        ASSERT_TRUE(query.prepare(QStringLiteral("insert into MEASURE (%1) values (%2)")
                                      .arg(columns.keys().join(','), marks.join(','))));
        for (const QVariant &value : columns)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    static void emptyMeasure()
    {
        QSqlQuery query;
        ASSERT_TRUE(query.exec(QStringLiteral("delete from MEASURE")));
    }

    QString previousFolder;
};

} // namespace recordstest
