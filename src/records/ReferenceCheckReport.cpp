/*
 * Builds the reference-vehicle check pages from the JSON figures each stored check keeps.
 * checkPage gives one check's table with a chart of each pass's errors; historyPage gives a table
 * of every check with a chart of mean errors over time. Each page is a QTextDocument. Its chart is
 * drawn to an image twice the shown size and registered as a resource before the HTML that names
 * it is set. printToPdf writes such a page to a PDF through ReportPrinter, at the paths pdfPath
 * and historyPdfPath give.
 */
#include "records/ReferenceCheckReport.h"

#include "records/ReportPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// JSON name and printed label of each dimension. This order is the order of chart series and table
// rows, and the first three entries always appear in the history chart.
const char *const DimensionNames[][2] = {
    { "length", "长" },
    { "width", "宽" },
    { "height", "高" },
    { "axle1", "轴距1" },
    { "axle2", "轴距2" },
    { "axle3", "轴距3" },
    { "axle4", "轴距4" },
};
// One colour per series index; from the eighth series on, the last colour is reused.
const QColor SeriesColors[] = { QColor(0x1e, 0x5b, 0xd8), QColor(0xd8, 0x3a, 0x1e),
    QColor(0x1e, 0x9a, 0x3a), QColor(0x8a, 0x3a, 0xb8), QColor(0xb8, 0x8a, 0x1e),
    QColor(0x3a, 0x8a, 0xb8), QColor(0x60, 0x60, 0x60) };

QString label(const QString &name)
{
    // A name not in the table prints as it is.
    for (const auto &d : DimensionNames) {
        if (name == QLatin1String(d[0]))
            return QString::fromUtf8(d[1]);
    }
    return name;
}

// A value of a pass; a pass that gave none (null) reads 缺.
QString valueText(const QJsonValue &v, int decimals = 0)
{
    // A null or non-numeric value prints as 缺; numbers have no decimals unless asked.
    return v.isDouble() ? QString::number(v.toDouble(), 'f', decimals) : QStringLiteral("缺");
}

// Whether any pass gave the dimension a value.
bool hasValues(const QJsonObject &d)
{
    for (const QJsonValue &v : d["values"].toArray()) {
        if (v.isDouble())
            return true;
    }
    return false;
}

// The dimension's verdict as the table shows it; a missing value shows in its
// pass's column.
QString verdictText(const QJsonObject &d)
{
    // A dimension with no values array at all prints "/"; otherwise the stored verdict decides,
    // and a missing pass is already shown as 缺 in its column.
    if (d["values"].toArray().isEmpty())
        return QStringLiteral("/");
    return d["pass"].toBool() ? QStringLiteral("合格") : QStringLiteral("不合格");
}

// The dimensions of these checks in their order: length, width and height,
// then the axle distances any of them checked.
QStringList dimensionNames(const std::vector<ReferenceCheckStore::Entry> &entries)
{
    QStringList present;
    for (const auto &e : entries) {
        // Collects every dimension name any check's figures hold; unparsable figures add none.
        for (const QJsonValue &d : QJsonDocument::fromJson(e.figures)["dimensions"].toArray())
            present << d.toObject()["name"].toString();
    }
    QStringList names;
    for (const auto &d : DimensionNames) {
        const QString name = QString::fromLatin1(d[0]);
        // The first three entries go in while names holds fewer than three, so length, width and
        // height always appear. The axle distances follow only if some check has them. Example:
        // checks with axle1 and axle2 give length, width, height, axle1, axle2.
        if (names.size() < 3 || present.contains(name))
            names << name;
    }
    return names;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString mm(double v, int decimals = 0)
{
    return QString::number(v, 'f', decimals);
}

// A figure of the dimension; "/" where no pass gave it a value.
QString figure(const QJsonObject &d, const char *name, int decimals)
{
    // A dimension no pass measured prints "/" instead of the 0 its stored figure would read as.
    return hasValues(d) ? mm(d[QLatin1String(name)].toDouble(), decimals) : QStringLiteral("/");
}

QJsonObject parse(const QByteArray &figures)
{
    // Figures that are not a JSON object give an empty object, so every lookup reads 0, false or
    // an empty array.
    return QJsonDocument::fromJson(figures).object();
}

// A chart frame: axes, zero line and a y range that holds every value given.
struct ChartFrame {
    QRectF plot;
    double low = -1, high = 1;
    // Maps a value to a y coordinate, with low at the plot's bottom and high at its top.
    double y(double v) const { return plot.bottom() - (v - low) / (high - low) * plot.height(); }
};

ChartFrame drawFrame(QPainter &p, QSize size, double low, double high, const QString &unit)
{
    ChartFrame f;
    // The span is at least 10 mm and 10% of it is added as a margin at each end, with 0 always in
    // range. Example: low -3 and high 4 give span 10, so the axis runs from -4 to 5, and those two
    // ends and 0 are the labels.
    const double span = std::max(10.0, high - low);
    f.low = std::min(0.0, low) - span * 0.1;
    f.high = std::max(0.0, high) + span * 0.1;
    // Leaves 56 units on the left for the value labels and 28 below the plot for the x labels and
    // caption.
    f.plot = QRectF(56, 12, size.width() - 68, size.height() - 40);
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(f.plot);
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    p.drawLine(QPointF(f.plot.left(), f.y(0)), QPointF(f.plot.right(), f.y(0)));
    p.setPen(Qt::black);
    for (double v : { f.low, 0.0, f.high }) {
        p.drawText(QRectF(0, f.y(v) - 8, 52, 16), Qt::AlignRight | Qt::AlignVCenter,
            QString::number(v, 'f', 0));
    }
    p.drawText(QRectF(0, 0, 52, 12), Qt::AlignRight, unit);
    return f;
}

// Charts are drawn on a page 600 units wide whatever their pixels, so that
// their text keeps its size on the printed page.
QSize drawScaled(QPainter &p, QSize size)
{
    // Example: a 1200×520 image gives scale 2 and a logical page of 600×260, so the 11-pixel font
    // draws 22 pixels high.
    const double scale = size.width() / 600.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    return QSize(600, int(size.height() / scale));
}

} // namespace

QImage ReferenceCheckReport::passErrorChart(const QByteArray &figures, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const QSize logical = drawScaled(p, size);
    const QJsonArray dims = parse(figures)["dimensions"].toArray();
    // The range starts at 0 and takes in ±limit of each dimension and every numeric error.
    double low = 0, high = 0;
    // At least 1, so the slot width below never divides by zero; otherwise it is the longest
    // errors array.
    int passes = 1;
    for (const QJsonValue &d : dims) {
        const QJsonObject o = d.toObject();
        const double limit = o["limit"].toDouble();
        low = std::min(low, -limit);
        high = std::max(high, limit);
        const QJsonArray errors = o["errors"].toArray();
        passes = std::max(passes, int(errors.size()));
        for (const QJsonValue &e : errors) {
            if (!e.isDouble())
                continue;
            low = std::min(low, e.toDouble());
            high = std::max(high, e.toDouble());
        }
    }
    const ChartFrame f = drawFrame(p, logical, low, high, QStringLiteral("mm"));
    // Centre of a pass's slot. Example: 3 passes on a 532-wide plot give slots 177.3 wide, with
    // pass 0 at left + 88.7.
    auto x = [&](int pass) { return f.plot.left() + (pass + 0.5) * f.plot.width() / passes; };
    p.setPen(Qt::black);
    for (int i = 0; i < passes; ++i) {
        p.drawText(QRectF(x(i) - 20, f.plot.bottom() + 2, 40, 14), Qt::AlignCenter,
            QString::number(i + 1));
    }
    for (int d = 0; d < dims.size(); ++d) {
        const QJsonObject o = dims[d].toObject();
        // Each dimension gets its dashed ±limit lines in the colour of its series.
        const QColor color = SeriesColors[std::min<int>(d, std::size(SeriesColors) - 1)];
        const double limit = o["limit"].toDouble();
        p.setPen(QPen(color, 1, Qt::DotLine));
        p.drawLine(QPointF(f.plot.left(), f.y(limit)), QPointF(f.plot.right(), f.y(limit)));
        p.drawLine(QPointF(f.plot.left(), f.y(-limit)), QPointF(f.plot.right(), f.y(-limit)));
        const QJsonArray errors = o["errors"].toArray();
        QPainterPath line;
        p.setPen(QPen(color, 2));
        p.setBrush(color);
        // A pass that gave no value leaves a gap in its line.
        bool joined = false;
        for (int i = 0; i < errors.size(); ++i) {
            if (!errors[i].isDouble()) {
                joined = false;
                continue;
            }
            // Each series is moved sideways by (d − n/2)·4 so that points of the same pass do not
            // cover each other; 3 dimensions shift by −6, −2 and 2.
            const QPointF point(x(i) + (d - dims.size() / 2.0) * 4, f.y(errors[i].toDouble()));
            joined ? line.lineTo(point) : line.moveTo(point);
            joined = true;
            p.drawEllipse(point, 3.5, 3.5);
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        // Legend labels sit 56 units apart along the top of the plot.
        p.drawText(QRectF(f.plot.left() + 6 + d * 56, f.plot.top() + 2, 54, 14), Qt::AlignLeft,
            label(o["name"].toString()));
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(f.plot.left(), f.plot.bottom() + 14, f.plot.width(), 14), Qt::AlignCenter,
        QStringLiteral("通过次序"));
    return image;
}

QImage ReferenceCheckReport::meanErrorChart(
    const std::vector<ReferenceCheckStore::Entry> &entries, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const QSize logical = drawScaled(p, size);
    // The range takes in every mean error, including those of dimensions no pass measured, which
    // read 0.
    double low = 0, high = 0;
    for (const auto &e : entries) {
        for (const QJsonValue &d : parse(e.figures)["dimensions"].toArray()) {
            low = std::min(low, d.toObject()["meanerror"].toDouble());
            high = std::max(high, d.toObject()["meanerror"].toDouble());
        }
    }
    const ChartFrame f = drawFrame(p, logical, low, high, QStringLiteral("mm"));
    // With no checks only the empty frame is drawn.
    if (entries.empty())
        return image;
    const qint64 first = entries.front().time.toSecsSinceEpoch();
    // The front entry sits at the left and the back one at the right, so entries are taken in time
    // order. last is at least first + 1, so a single check, or checks in the same second, never
    // divide by zero; a single check sits at left + 10.
    const qint64 last = std::max(first + 1, entries.back().time.toSecsSinceEpoch());
    auto x = [&](const QDateTime &t) {
        return f.plot.left() + 10
            + double(t.toSecsSinceEpoch() - first) / double(last - first) * (f.plot.width() - 20);
    };
    p.setPen(Qt::black);
    p.drawText(QRectF(f.plot.left(), f.plot.bottom() + 2, 100, 14), Qt::AlignLeft,
        entries.front().time.toString(QStringLiteral("yyyy-MM-dd")));
    p.drawText(QRectF(f.plot.right() - 100, f.plot.bottom() + 2, 100, 14), Qt::AlignRight,
        entries.back().time.toString(QStringLiteral("yyyy-MM-dd")));
    const QStringList names = dimensionNames(entries);
    for (int d = 0; d < names.size(); ++d) {
        const QColor color = SeriesColors[std::min<int>(d, std::size(SeriesColors) - 1)];
        QPainterPath line;
        p.setPen(QPen(color, 2));
        p.setBrush(color);
        bool started = false;
        for (const auto &e : entries) {
            QJsonObject dim;
            for (const QJsonValue &v : parse(e.figures)["dimensions"].toArray()) {
                // The last dimension of that name in the figures wins. A check without it leaves
                // dim empty and is skipped below.
                if (v.toObject()["name"].toString() == names[d])
                    dim = v.toObject();
            }
            // Unlike the pass chart, a skipped check leaves no gap: the line runs straight on to
            // the next check that has a value.
            if (!hasValues(dim))
                continue;
            const QPointF point(x(e.time), f.y(dim["meanerror"].toDouble()));
            started ? line.lineTo(point) : line.moveTo(point);
            started = true;
            p.drawEllipse(point, 3, 3);
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        p.drawText(QRectF(f.plot.left() + 6 + d * 48, f.plot.top() + 2, 46, 14), Qt::AlignLeft,
            label(names[d]));
    }
    return image;
}

std::unique_ptr<QTextDocument> ReferenceCheckReport::checkPage(const ReferenceCheckStore::Entry &e)
{
    const QJsonObject o = parse(e.figures);
    // The first arg call fills %1–%5, with every text escaped except the time; the two int calls
    // fill %6 and %7 in turn.
    QString html
        = QStringLiteral(
            "<html><body style=\"font-size:10pt\"><h2 align=center>参考车检查报告</h2>"
            "<table width=100% cellpadding=3><tr><td>参考车：%1</td><td>时间：%2</td>"
            "<td>检查人：%3</td></tr><tr><td colspan=3>软件标识：%4</td></tr>"
            "<tr><td colspan=3>事件计数：%5</td></tr><tr><td colspan=3>计入通过次数：%6"
            "（未计入：%7）</td></tr></table><br>")
              .arg(escaped(e.vehicle), e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  escaped(e.user), escaped(e.software), escaped(e.counters))
              .arg(o["passes"].toInt())
              .arg(o["failedpasses"].toInt());
    html += QStringLiteral(
        "<table border=1 cellspacing=0 cellpadding=3 width=100%><tr><th>项目</th><th>标准值</th>"
        "<th>各次测量值</th><th>各次误差</th><th>平均误差</th><th>最大误差</th><th>极差</th>"
        "<th>标准差</th><th>限值</th><th>结论</th></tr>");
    for (const QJsonValue &v : o["dimensions"].toArray()) {
        const QJsonObject d = v.toObject();
        QStringList values, errors;
        for (const QJsonValue &x : d["values"].toArray())
            values << valueText(x);
        for (const QJsonValue &x : d["errors"].toArray())
            errors << valueText(x);
        // The nine strings fill %1–%9, and the second call fills the remaining %10 with the
        // verdict.
        html += QStringLiteral(
            "<tr><td>%1</td><td align=right>%2</td><td>%3</td><td>%4</td>"
            "<td align=right>%5</td><td align=right>%6</td><td align=right>%7</td>"
            "<td align=right>%8</td><td align=right>%9</td><td>%10</td></tr>")
                    .arg(label(d["name"].toString()), mm(d["certified"].toDouble()),
                        values.join(QStringLiteral(" / ")), errors.join(QStringLiteral(" / ")),
                        figure(d, "meanerror", 1), figure(d, "largesterror", 0),
                        figure(d, "range", 0), figure(d, "stddev", 1), mm(d["limit"].toDouble()))
                    .arg(verdictText(d));
    }
    // The verdict is 合格 only when result reads pass; a missing or other result prints 不合格.
    html += QStringLiteral(
        "</table><p>单位：mm。误差 = 测量值 − 标准值；极差 = 最大值 − 最小值。"
        "限值取允许偏差与标准值百分比中的较大者，应采用本站计量检定机构规定的限值。"
        "轴距N为第N、N+1轴间的距离；“缺”为该次通过未测得，该项不合格。</p>"
        "<p><b>结论：%1</b></p><p align=center><img src=\"chart://errors\" "
        "width=600 height=260></p>")
                .arg(o["result"].toString() == QLatin1String("pass") ? QStringLiteral("合格")
                                                                     : QStringLiteral("不合格"));
    QStringList prefixes;
    for (const QString &prefix : e.recordPrefixes)
        prefixes << escaped(prefix);
    html += QStringLiteral("<p style=\"font-size:8pt\">记录文件：%1</p></body></html>")
                .arg(prefixes.join(QStringLiteral("；")));
    auto doc = std::make_unique<QTextDocument>();
    // The chart is registered before setHtml so the img resolves. It is 1200×520 but shown at
    // 600×260, which keeps it sharp in print.
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart://errors")),
        passErrorChart(e.figures, QSize(1200, 520)));
    doc->setHtml(html);
    return doc;
}

std::unique_ptr<QTextDocument> ReferenceCheckReport::historyPage(
    const std::vector<ReferenceCheckStore::Entry> &entries)
{
    QString html = QStringLiteral(
        "<html><body style=\"font-size:10pt\"><h2 align=center>参考车检查记录</h2>"
        "<p align=center><img src=\"chart://means\" width=600 height=240></p>"
        "<p align=center>各项平均误差随时间的变化（mm）</p>"
        "<table border=1 cellspacing=0 cellpadding=2 width=100% style=\"font-size:9pt\"><tr>"
        "<th>时间</th><th>参考车</th>"
        "<th>检查人</th><th>次数</th><th>长平均误差</th><th>宽平均误差</th><th>高平均误差</th>"
        "<th>轴距平均误差</th><th>结论</th></tr>");
    for (const auto &e : entries) {
        const QJsonObject o = parse(e.figures);
        const QJsonArray dims = o["dimensions"].toArray();
        auto mean = [&](int d) {
            // Mean errors are taken by position, so the first three dimensions of the figures fill
            // the length, width and height columns; "/" appears when a check has fewer. These
            // columns print the stored mean even for a dimension no pass measured.
            return d < dims.size() ? mm(dims[d].toObject()["meanerror"].toDouble(), 1)
                                   : QStringLiteral("/");
        };
        // The axle distances' mean errors, 缺 where no pass gave one.
        QStringList axleMeans;
        // Dimensions from the fourth on are the axle distances, joined with " / ", or "/" when
        // there are none.
        for (int d = 3; d < dims.size(); ++d) {
            const QJsonObject dim = dims[d].toObject();
            axleMeans << (hasValues(dim) ? mm(dim["meanerror"].toDouble(), 1)
                                         : QStringLiteral("缺"));
        }
        QString vehicle = escaped(e.vehicle);
        if (!e.axles.isEmpty())
            vehicle += QStringLiteral("<br>轴距 %1").arg(escaped(e.axles));
        // The first call fills %1–%3, the int fills %4, and the last call fills %5–%9. The verdict
        // comes from the entry's pass flag, not from the figures.
        html += QStringLiteral(
            "<tr><td>%1</td><td>%2</td><td>%3</td><td align=right>%4</td>"
            "<td align=right>%5</td><td align=right>%6</td><td align=right>%7</td>"
            "<td align=right>%8</td><td>%9</td></tr>")
                    .arg(e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), vehicle,
                        escaped(e.user))
                    .arg(o["passes"].toInt())
                    .arg(mean(0), mean(1), mean(2),
                        axleMeans.isEmpty() ? QStringLiteral("/")
                                            : axleMeans.join(QStringLiteral(" / ")),
                        e.pass ? QStringLiteral("合格") : QStringLiteral("不合格"));
    }
    html += QStringLiteral("</table></body></html>");
    auto doc = std::make_unique<QTextDocument>();
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart://means")),
        meanErrorChart(entries, QSize(1200, 480)));
    doc->setHtml(html);
    return doc;
}

bool ReferenceCheckReport::printToPdf(QTextDocument &page, const QString &path)
{
    const QFileInfo file(path);
    // The target folder is created first; the result is false when it cannot be.
    if (!QDir().mkpath(file.absolutePath()))
        return false;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file.absoluteFilePath());
    // The page layout is left to ReportPrinter::configure.
    ReportPrinter::configure(printer);
    return ReportPrinter::print(page, printer);
}

QString ReferenceCheckReport::pdfPath(const ReferenceCheckStore::Entry &entry)
{
    // The file name is reference- followed by the check's time to the second.
    return ReportPrinter::pdfPath(ReportPrinter::reportFolder(),
        QStringLiteral("reference-") + entry.time.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString ReferenceCheckReport::historyPdfPath()
{
    // Uses one fixed name for the history report.
    return ReportPrinter::pdfPath(
        ReportPrinter::reportFolder(), QStringLiteral("reference-history"));
}
