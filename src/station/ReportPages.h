#pragma once

#include "records/ReportFields.h"
#include "records/StoredMeasurement.h"

#include <QObject>
#include <QPointer>

#include <array>

class NoFramMain;
class QTextBrowser;
class ReportQueryModel;

// The report work of the main window: the query page (search, reset, loading a
// stored record into the job and result fields, stepping to the previous or
// next record) and the print preview page (the report of what the window
// shows, printing). It lives as a child of the window and reaches the window's
// controls by their object names, so the window's form stays the one place
// that lays them out.
class ReportPages : public QObject
{
    Q_OBJECT

public:
    // The preview shows the report at this share of its printed size.
    static constexpr qreal PreviewZoom = 0.85;

    explicit ReportPages(NoFramMain *window);

    // Attaches the report pages to a freshly created window.
    static ReportPages *attach(NoFramMain *window);

    // The stored-record state is the window's.
    bool isStoredRecord() const;
    QString storedTime() const;
    const std::array<QString, 4> &storedImages() const;
    int lastErrorCode() const { return m_errorCode; }
    ReportQueryModel *model() const { return m_model; }

    // The report values of the window's fields and the stored-record state.
    ReportFields currentFields() const;

public slots:
    void Query();
    void QueryReset();
    void QuerySelect();
    void goback();
    void gonext();
    void setJobFieldsEnabled(bool enabled);
    bool buildReport();
    void printHtml();
    // Builds the report and shows it in the preview at the preview zoom.
    void Preview();
    void QueryShow();

private:
    template <typename T> T *child(const char *name) const;
    QString text(const char *name) const;
    void setText(const char *name, const QString &value);
    void load(int step, const QString &key);
    void fill(const StoredMeasurement &m);
    void showPicture(const char *label, const char *area, const QString &path);
    void warn(const QString &title, const QString &text);

    NoFramMain *m_window;
    ReportQueryModel *m_model;
    QTextBrowser *m_view = nullptr;
    QString m_recordFile;
    int m_errorCode = 0;
};
