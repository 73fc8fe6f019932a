/*
 * Tests MeasureReport, which turns ReportFields into placeholder values, substitutes them into a
 * GBK-encoded HTML template, and builds a report outcome with a built flag, error code, title,
 * text and html. Each placeholder scenario starts from liveTruck, applies its own edits, and
 * checks that every $Name$ in the built-in template has a value. The buildReport tests rely on the
 * fixture's working folder, where ReportTemplate::DefaultPath is written or read. They cover
 * refusals for missing fields and unreadable templates, the installation's own template and the
 * marking of missing pictures.
 */
#include "ReportFixture.h"

#include "foundation/SoftwareIdentification.h"
#include "records/MeasureReport.h"
#include "records/ReportTemplate.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gmock/gmock.h>

#include <functional>
#include <map>

using recordstest::ReportTest;
using ::testing::HasSubstr;

namespace {

// A fixed clock passed to placeholders and buildReport makes the time placeholder of live jobs
// predictable.
const QDateTime now(QDate(2026, 12, 13), QTime(18, 30, 45));

// A medium truck measured live: in-service inspection, every option on.
ReportFields liveTruck()
{
    // The sample values are chosen so the scenarios can trace deviation, percentage and pass or
    // fail for each row.
    ReportFields f;
    f.serialNumber = "SN0001";
    f.plate = "苏E55555";
    f.category = "H21 中型普通货车";
    f.vin = "LGAX3A1234F012345";
    f.owner = "运输公司";
    f.checkNo = "2";
    f.checkType = 0;
    f.length = "9000";
    f.lengthM = "9110"; // +110 mm, 1.22 %: within 2 %
    f.width = "2500";
    f.widthM = "2380"; // -120 mm, -4.80 %: fails
    f.height = "3300";
    f.heightM = "3255.6"; // -44.4 mm truncates to -44
    f.leftFender = "600";
    f.leftFenderM = "595";
    f.rightFender = "600";
    f.rightFenderM = "530"; // 70 mm and 11.67 %: fails
    f.cargoLengthM = "6185";
    f.cargoWidthM = "2342";
    f.weight = "7800";
    f.weightM = "7820";
    // Two filled axle spacings give an axle count of three.
    f.axisM = { "4490", "1352", "", "" };
    f.imageName = "R20261213_183000";
    f.measureAxis = f.measureFender = f.measureCargobox = f.measureWeight = true;
    f.dept = "XX检测站";
    return f;
}

QString local(const QString &relative)
{
    // Resolves against the current working folder, matching the absolute image paths the report
    // produces.
    return QDir::current().absoluteFilePath(relative);
}

struct Scenario {
    const char *name;
    // change edits a copy of liveTruck; expected lists only the placeholders that scenario checks.
    std::function<void(ReportFields &)> change;
    std::map<QString, QString> expected;
};

class MeasureReportTest : public ReportTest
{
};

TEST_F(MeasureReportTest, PlaceholderValues)
{
    // Worked values for the live truck: DtL is 9110 - 9000 = 110 and perL 110 / 9000 = 1.22 %. DtH
    // is -44.4, printed truncated as -44, while perH rounds -1.345 % to -1.35. Fender percentages
    // are unsigned: 5 / 600 gives 0.83 although DtLF is -5. The cargo-box rows read "/" and
    // BHeight reads "0" because cargoHeightM is unset.
    const Scenario scenarios[] = {
        { "live truck, every option on", [](ReportFields &) {},
            {
                { "dept", "XX检测站" },
                { "serialnumber", "SN0001" },
                { "time", "2026年12月13日18:30" },
                { "CheckNo", "2" },
                { "PlateNo", "苏E55555" },
                { "Company", "运输公司" },
                { "VehicleType", "H21 中型普通货车" },
                { "VehicleId", "LGAX3A1234F012345" },
                { "StL", "9000" },
                { "length", "9110" },
                { "DtL", "110" },
                { "perL", "1.22" },
                { "OkL", "合格" },
                { "StW", "2500" },
                { "width", "2380" },
                { "DtW", "-120" },
                { "perW", "-4.80" },
                { "OkW", "不合格" },
                { "StH", "3300" },
                { "height", "3255.6" },
                { "DtH", "-44" },
                { "perH", "-1.35" },
                { "OkH", "合格" },
                { "X1", "4490" },
                { "X2", "1352" },
                { "X3", "" },
                { "X4", "" },
                { "XN", "3" },
                { "StLF", "600" },
                { "LFender", "595" },
                { "DtLF", "-5" },
                { "perLF", "0.83" },
                { "OkLF", "合格" },
                { "StRF", "600" },
                { "RFender", "530" },
                { "DtRF", "-70" },
                { "perRF", "11.67" },
                { "OkRF", "不合格" },
                { "StBL", "/" },
                { "DtBL", "/" },
                { "perBL", "/" },
                { "OkBL", "/" },
                { "StBW", "/" },
                { "DtBW", "/" },
                { "perBW", "/" },
                { "OkBW", "/" },
                { "StBH", "/" },
                { "DtBH", "/" },
                { "perBH", "/" },
                { "OkBH", "/" },
                { "Blength", "6185" },
                { "BWidth", "2342" },
                { "BHeight", "0" },
                { "StWt", "7800" },
                { "weight", "7820" },
                { "DtWt", "20" },
                { "perWt", "0.26" },
                { "OkWt", "合格" },
                { "LeftFender", "595" },
                { "RightFender", "530" },
                { "CBLen", "6185" },
                { "CBWid", "2342" },
                { "CBHei", "562.5" },
                { "CapImg1", local("GxTemp/1.jpg") },
                { "CapImg2", local("GxTemp/2.jpg") },
                { "CapImg3", local("GxTemp/R20261213_183000_1.jpg") },
                { "CapImg4", local("GxTemp/R20261213_183000_2.jpg") },
            } },
        { "stored car, new vehicle, every option off",
            [](ReportFields &f) {
                f.category = "K33 小型轿车";
                f.checkType = 1;
                f.length = "12000";
                f.lengthM = "12110"; // 0.92 %: within 1 %
                f.width = "2500";
                f.widthM = "2440"; // 60 mm and 2.4 %: fails the new-vehicle limits
                f.measureAxis = f.measureFender = f.measureCargobox = f.measureWeight = false;
                // A stored record takes its time from storedTime instead of now and its pictures
                // from storedImages. A relative path becomes absolute under the working folder, a
                // drive-letter path with backslashes becomes the same relative path under that
                // folder, and empty and absolute paths are kept as given.
                f.storedRecord = true;
                f.storedTime = "2016年05月08日09:30";
                f.storedImages = { "DataImages/20160508_093015$_1.jpg",
                    "D:\\DataImages\\20160508_093015$_2.jpg", "", "/data/p/x_111.jpg" };
            },
            {
                { "time", "2016年05月08日09:30" },
                { "DtL", "110" },
                { "perL", "0.92" },
                { "OkL", "合格" },
                { "DtW", "-60" },
                { "perW", "-2.40" },
                { "OkW", "不合格" },
                { "X1", "/" },
                { "X2", "/" },
                { "X3", "/" },
                { "X4", "/" },
                { "XN", "/" },
                { "StLF", "/" },
                { "LFender", "/" },
                { "DtLF", "/" },
                { "perLF", "/" },
                { "OkLF", "/" },
                { "StRF", "/" },
                { "RFender", "/" },
                { "DtRF", "/" },
                { "perRF", "/" },
                { "OkRF", "/" },
                { "Blength", "/" },
                { "BWidth", "/" },
                { "BHeight", "/" },
                { "StWt", "/" },
                { "weight", "/" },
                { "DtWt", "/" },
                { "perWt", "/" },
                { "OkWt", "/" },
                // Printed whatever the options say.
                { "LeftFender", "595" },
                { "RightFender", "530" },
                { "CBLen", "6185" },
                { "CBHei", "562.5" },
                { "CapImg1", local("DataImages/20160508_093015$_1.jpg") },
                { "CapImg2", local("DataImages/20160508_093015$_2.jpg") },
                { "CapImg3", "" },
                { "CapImg4", "/data/p/x_111.jpg" },
            } },
        { "box truck: no side boards, but a cargo box; four axles",
            [](ReportFields &f) {
                // A box-truck category turns the side-board rows into "/", and cargoHeightM fills
                // BHeight; three filled spacings give XN 4.
                f.category = "H12 重型厢式货车";
                f.axisM = { "4490", "1352", "1310", "" };
                f.cargoHeightM = "2400";
            },
            {
                { "StLF", "/" },
                { "LFender", "/" },
                { "OkLF", "/" },
                { "OkRF", "/" },
                { "Blength", "6185" },
                { "BHeight", "2400" },
                { "XN", "4" },
            } },
        { "dump truck H17 has side boards; five axles; heavy weight allowance",
            [](ReportFields &f) {
                f.category = "H17 重型自卸货车";
                // XN is the position of the last filled spacing plus one, counting from one, plus
                // one more: the fourth slot gives 5, the second gives 3, and no spacing gives 2.
                f.axisM = { "", "", "", "1290" };
                f.weight = "10000";
                f.weightM = "10450"; // 4.5 %, but within 500 kg
            },
            {
                { "StLF", "600" },
                { "OkLF", "合格" },
                { "XN", "5" },
                { "X4", "1290" },
                { "DtWt", "450" },
                { "perWt", "4.50" },
                { "OkWt", "合格" },
            } },
        { "light truck weight allowance is 100 kg; no axles; no side boards measured",
            [](ReportFields &f) {
                // Light trucks allow only 100 kg, so a 200 kg shortfall fails; perWt is shown
                // unsigned as 5.00. Empty fender readings print as 0, and a cargo length of 0 or a
                // negative width turns CBLen, CBWid and CBHei into "/".
                f.category = "H31 轻型普通货车";
                f.weight = "4000";
                f.weightM = "3800"; // -200 kg, 5 %
                f.axisM = {};
                f.leftFenderM = "";
                f.rightFenderM = "";
                f.cargoLengthM = "0";
                f.cargoWidthM = "-3";
            },
            {
                { "DtWt", "-200" },
                { "perWt", "5.00" },
                { "OkWt", "不合格" },
                { "XN", "2" },
                { "LeftFender", "0" },
                { "CBHei", "/" },
                { "CBLen", "/" },
                { "CBWid", "/" },
            } },
        { "weighing on, but no reference weight: the weight row is not judged",
            [](ReportFields &f) {
                // Without a reference weight the reading is printed but its row is not judged.
                f.weight = "";
                f.weightM = "15200";
            },
            {
                { "StWt", "" },
                { "weight", "15200" },
                { "DtWt", "/" },
                { "perWt", "/" },
                { "OkWt", "/" },
            } },
        { "weighing on, but no weight read: not judged, never a pass",
            [](ReportFields &f) {
                // With neither weight present, the row reads "/" rather than a pass.
                f.weight = "";
                f.weightM = "";
            },
            {
                { "DtWt", "/" },
                { "perWt", "/" },
                { "OkWt", "/" },
            } },
        { "side boards without a reference have no percentage",
            [](ReportFields &f) {
                // An empty reference prints as 0. Each deviation is then the full reading, with no
                // percentage: 595 mm fails, while 40 mm passes.
                f.leftFender = "";
                f.rightFender = "0";
                f.rightFenderM = "40";
            },
            {
                { "StLF", "0" },
                { "DtLF", "595" },
                { "perLF", "/" },
                { "OkLF", "不合格" },
                { "DtRF", "40" },
                { "perRF", "/" },
                { "OkRF", "合格" },
            } },
    };
    // Collects the distinct $Name$ placeholders of the built-in template after decoding it from
    // GBK.
    const QStringList templateNames = [] {
        QStringList names;
        static const QRegularExpression placeholder(QStringLiteral("\\$([A-Za-z0-9]+)\\$"));
        const QString text = QStringDecoder("GBK").decode(ReportTemplate::builtIn());
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            names << it.next().captured(1);
        names.removeDuplicates();
        return names;
    }();
    // The count of 67 pins the template, so adding or removing a placeholder requires updating
    // this test.
    ASSERT_EQ(templateNames.size(), 67);

    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        ReportFields fields = liveTruck();
        s.change(fields);
        const QHash<QString, QString> values = MeasureReport::placeholders(fields, now);
        // Every template placeholder needs a value in every scenario; the "<missing>" default
        // flags an expected key that is absent.
        for (const QString &name : templateNames)
            EXPECT_TRUE(values.contains(name)) << name.toStdString();
        for (const auto &[name, expected] : s.expected)
            EXPECT_EQ(values.value(name, "<missing>"), expected) << name.toStdString();
    }
}

TEST(MeasureReportSubstitution, ReplacesEveryOccurrenceOnceWithEscapedSystemCodePageText)
{
    QStringEncoder gbk("GBK");
    const QByteArray templ = QByteArray(gbk.encode(QStringLiteral(
        "<p>$PlateNo$|$PlateNo$|$Company$|$unknown$|$$|$ 5 $|cost $5|$dept$|检测</p>$")));
    // Replacements are HTML-escaped and inserted once, so "$dept$" inside the Company value is not
    // expanded again. Unknown names, "$$", names with spaces and a lone "$" stay as written.
    const QHash<QString, QString> values = {
        { "PlateNo", "苏A<1>" },
        { "Company", "$dept$ & \"Co\"" },
        { "dept", "站" },
    };
    const QByteArray out = MeasureReport::substitute(templ, values);
    EXPECT_EQ(QStringDecoder("GBK").decode(out),
        QStringLiteral("<p>苏A&lt;1&gt;|苏A&lt;1&gt;|$dept$ &amp; &quot;Co&quot;|$unknown$|$$|$ 5 "
                       "$|cost $5|站|检测</p>$"));
    // The result stays GBK bytes, so the encoded plate prefix appears in it unchanged.
    EXPECT_TRUE(out.contains(QByteArray(gbk.encode(QStringLiteral("苏A")))));
}

TEST_F(MeasureReportTest, IncompleteJobIsRefusedWithCodeFive)
{
    // Each entry clears one required field, and any one of them refuses the report with code 5.
    const std::function<void(ReportFields &)> gaps[] = {
        [](ReportFields &f) { f.lengthM.clear(); },
        [](ReportFields &f) { f.widthM.clear(); },
        [](ReportFields &f) { f.heightM.clear(); },
        [](ReportFields &f) { f.length.clear(); },
        [](ReportFields &f) { f.width.clear(); },
        [](ReportFields &f) { f.height.clear(); },
        [](ReportFields &f) { f.plate.clear(); },
        [](ReportFields &f) { f.owner.clear(); },
        [](ReportFields &f) { f.category.clear(); },
        [](ReportFields &f) { f.vin.clear(); },
    };
    for (const auto &gap : gaps) {
        ReportFields fields = liveTruck();
        gap(fields);
        const auto outcome = MeasureReport::buildReport(fields, ReportTemplate::DefaultPath, now);
        EXPECT_FALSE(outcome.built);
        EXPECT_EQ(outcome.errorCode, 5);
        EXPECT_EQ(outcome.title, QStringLiteral("打印"));
        EXPECT_EQ(outcome.text, QStringLiteral("检测信息不全，请检查！"));
        EXPECT_TRUE(outcome.html.isEmpty());
    }
    // Nothing is written for a refused report.
    EXPECT_FALSE(QFile::exists(ReportTemplate::DefaultPath));
}

TEST_F(MeasureReportTest, FreshWorkingFolderGetsTheStandardTemplateAndEveryPlaceholderIsReplaced)
{
    // Starting with no template, buildReport must write the built-in one byte for byte to
    // html/printMeasureQB.htm.
    ASSERT_FALSE(QFile::exists(ReportTemplate::DefaultPath));
    const auto outcome = MeasureReport::buildReport(liveTruck(), ReportTemplate::DefaultPath, now);
    ASSERT_TRUE(outcome.built);
    QFile written(root.filePath("html/printMeasureQB.htm"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), ReportTemplate::builtIn());

    // The standard design is in the system code page.
    QStringDecoder strict("GBK", QStringDecoder::Flag::Stateless);
    const QString design = strict.decode(ReportTemplate::builtIn());
    EXPECT_FALSE(strict.hasError());
    EXPECT_THAT(design.toStdString(), HasSubstr("机动车外廓尺寸测量报告"));

    // No $Name$ may survive substitution; on failure the first leftover is printed.
    static const QRegularExpression placeholder(QStringLiteral("\\$[A-Za-z0-9]+\\$"));
    EXPECT_FALSE(outcome.html.contains(placeholder))
        << placeholder.match(outcome.html).captured().toStdString();
    EXPECT_THAT(outcome.html.toStdString(), HasSubstr("苏E55555"));
    EXPECT_THAT(outcome.html.toStdString(), HasSubstr("2026年12月13日18:30"));
    EXPECT_THAT(outcome.html.toStdString(), HasSubstr("不合格"));
}

TEST_F(MeasureReportTest, InstallationsOwnTemplateIsUsedAndKept)
{
    ASSERT_TRUE(QDir(root.path()).mkpath("html"));
    QFile own(root.filePath("html/printMeasureQB.htm"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    // The installation's template holds a single placeholder, so its expected output is easy to
    // compare whole.
    own.write(QByteArray(QStringEncoder("GBK").encode(QStringLiteral("<b>本站 $PlateNo$</b>"))));
    own.close();
    const auto outcome = MeasureReport::buildReport(liveTruck(), ReportTemplate::DefaultPath, now);
    ASSERT_TRUE(outcome.built);
    // A design without a place for the counters and the identification gets
    // them in a line of their own at its top.
    EXPECT_TRUE(outcome.html.endsWith(QStringLiteral("</p>\n<b>本站 苏E55555</b>")))
        << outcome.html.toStdString();
    // The prepended line carries the calibration and configuration counters, both 0 here, the
    // software identification and the seal state, separated by ideographic spaces.
    EXPECT_TRUE(outcome.html.startsWith(
        QStringLiteral("<p style=\"font-size:8pt\">标定计数 0 配置计数 0　软件 ")
        + SoftwareIdentification::current().text() + QStringLiteral("　封存 未保存</p>")))
        << outcome.html.toStdString();
}

TEST_F(MeasureReportTest, UnreadableTemplateIsRefusedWithCodeSix)
{
    // A folder where the template should be: it can be neither read nor written.
    ASSERT_TRUE(QDir(root.path()).mkpath("html/printMeasureQB.htm"));
    // With the template path occupied by a folder, buildReport refuses with code 6.
    const auto outcome = MeasureReport::buildReport(liveTruck(), ReportTemplate::DefaultPath, now);
    EXPECT_FALSE(outcome.built);
    EXPECT_EQ(outcome.errorCode, 6);
    EXPECT_EQ(outcome.title, QStringLiteral("打印"));
    EXPECT_EQ(outcome.text, QStringLiteral("无法读取打印模板"));
}

TEST_F(MeasureReportTest, StationNameFromTheSettingRow)
{
    // The station name comes from the seeded SETTING row; once the table is dropped, an empty
    // string is returned instead of an error.
    EXPECT_EQ(MeasureReport::dept(QSqlDatabase::database()), QStringLiteral("XX检测站"));
    QSqlQuery drop;
    ASSERT_TRUE(drop.exec("drop table SETTING"));
    EXPECT_EQ(MeasureReport::dept(QSqlDatabase::database()), QString());
}

} // namespace

// A picture whose file is not there reads "无照片" in the report instead of a
// blank; pictures that are there, built-in pictures and addresses stay.
TEST_F(MeasureReportTest, MissingPicturesReadNoPhoto)
{
    QFile picture(root.filePath("there.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("jpeg");
    picture.close();
    const QString there = QFileInfo(picture).absoluteFilePath();
    // A picture is kept when its src names an existing file, whatever the quoting or the tag's
    // case. A missing file or an empty src becomes the grey marker, while resource paths starting
    // with ":" and web addresses are kept unchecked.
    struct Case {
        QString image;
        bool kept;
    } cases[] = {
        { "<img src=\"" + there + "\" width=\"300\">", true },
        { "<IMG width=300 src='" + there + "'>", true },
        { "<img src=\"" + root.filePath("gone.jpg") + "\" width=\"300\" height=\"190\">", false },
        { "<img src=\"\" width=\"300\">", false },
        { "<img src=\":/Corvanta/Resources/truck.svg\">", true },
        { "<img src=\"http://127.0.0.1/logo.png\">", true },
    };
    for (const Case &c : cases) {
        const QString html = "<td>" + c.image + "</td>";
        EXPECT_EQ(MeasureReport::markMissingPictures(html),
            c.kept ? html : QStringLiteral("<td><span style=\"color:#808080\">无照片</span></td>"))
            << c.image.toStdString();
    }

    // The live report of a passage whose cameras gave nothing.
    const auto outcome = MeasureReport::buildReport(liveTruck(), ReportTemplate::DefaultPath, now);
    ASSERT_TRUE(outcome.built);
    // None of liveTruck's four GxTemp picture files exists in the working folder, so all four
    // become the marker and no img tag remains.
    EXPECT_EQ(outcome.html.count(QStringLiteral("无照片")), 4);
    EXPECT_FALSE(outcome.html.contains(QStringLiteral("<img")));
}
