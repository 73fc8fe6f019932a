#pragma once

#include "records/ReferenceCheckStore.h"

#include <QImage>

#include <memory>
#include <vector>

class QTextDocument;

// The reference check's pages, laid out from what was stored: one A4 page
// for a check (the vehicle, the figures of each dimension, a chart of each
// pass's errors) and a history page of every check with a chart of each
// dimension's mean error over time.
class ReferenceCheckReport
{
public:
    static std::unique_ptr<QTextDocument> checkPage(const ReferenceCheckStore::Entry &entry);
    static std::unique_ptr<QTextDocument> historyPage(
        const std::vector<ReferenceCheckStore::Entry> &entries);

    // The charts on their own (the panel shows them too).
    static QImage passErrorChart(const QByteArray &figures, QSize size);
    static QImage meanErrorChart(
        const std::vector<ReferenceCheckStore::Entry> &entries, QSize size);

    // Prints a page to a PDF file (its folder is made).
    static bool printToPdf(QTextDocument &page, const QString &path);
    // "<report folder>/reference-<yyyyMMdd-HHmmss>.pdf", "<report folder>/reference-history.pdf".
    static QString pdfPath(const ReferenceCheckStore::Entry &entry);
    static QString historyPdfPath();
};
