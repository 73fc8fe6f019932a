#include "engine/ReferenceCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {

ReferenceCheck::Pass refPass(double l, double w, double h, const QString &result = "ok")
{
    ReferenceCheck::Pass p;
    p.result = result;
    p.length = l;
    p.width = w;
    p.height = h;
    return p;
}

} // namespace

// The figures of one dimension against values worked out by hand.
TEST(ReferenceCheckTest, FiguresOfEachDimension)
{
    ReferenceCheck::Vehicle v { "苏A12345", 10000, 2500, 3500, {} };
    const std::vector<ReferenceCheck::Pass> passes
        = { refPass(10030, 2490, 3500), refPass(9990, 2510, 3520), refPass(10020, 2500, 3490) };
    const ReferenceCheck::Result r = ReferenceCheck::evaluate(v, passes);
    ASSERT_EQ(r.dimensions.size(), 3u);
    EXPECT_EQ(r.countedPasses, 3);
    const ReferenceCheck::Figures &length = r.dimensions[0];
    EXPECT_EQ(length.name, "length");
    EXPECT_EQ(length.errors, (std::vector<double> { 30, -10, 20 }));
    EXPECT_DOUBLE_EQ(length.meanError, 40.0 / 3);
    EXPECT_DOUBLE_EQ(length.largestError, 30);
    EXPECT_DOUBLE_EQ(length.range, 40);
    // Values 10030, 9990, 10020: mean 10013.33, squares 277.8 + 544.4 + 44.4 = 866.7,
    // over n - 1 = 2: 433.3, root 20.817.
    EXPECT_NEAR(length.standardDeviation, 20.8167, 1e-4);
    EXPECT_DOUBLE_EQ(length.limit, 100); // 1 % of 10 m beats 50 mm
    EXPECT_TRUE(length.pass());
    const ReferenceCheck::Figures &height = r.dimensions[2];
    EXPECT_DOUBLE_EQ(height.largestError, 20);
    EXPECT_DOUBLE_EQ(height.limit, 50); // 1 % of 3.5 m is 35 mm: the 50 mm hold
    EXPECT_TRUE(r.pass);
}

// Verdicts right at and just beyond the limits, for the error and the spread;
// the largest error keeps its sign.
TEST(ReferenceCheckTest, VerdictsAtTheLimits)
{
    struct Case {
        const char *what;
        std::vector<double> widths;
        bool errorsWithin, spreadWithin;
        double largest;
    } cases[] = {
        { "error exactly at the limit", { 2550, 2550 }, true, true, 50 },
        { "error just beyond it", { 2550.5, 2550 }, false, true, 50.5 },
        { "negative error beyond it", { 2449, 2460 }, false, true, -51 },
        { "spread exactly at the limit", { 2475, 2525 }, true, true, -25 },
        { "spread beyond it, errors within", { 2452, 2503, 2548 }, true, false, -48 },
    };
    const ReferenceCheck::Vehicle v { "ref", 4000, 2500, 1500, {} };
    for (const Case &c : cases) {
        std::vector<ReferenceCheck::Pass> passes;
        for (double w : c.widths)
            passes.push_back(refPass(4000, w, 1500));
        const ReferenceCheck::Result r = ReferenceCheck::evaluate(v, passes);
        const ReferenceCheck::Figures &width = r.dimensions[1];
        EXPECT_EQ(width.errorsWithinLimit, c.errorsWithin) << c.what;
        EXPECT_EQ(width.repeatabilityWithinLimit, c.spreadWithin) << c.what;
        EXPECT_DOUBLE_EQ(width.largestError, c.largest) << c.what;
        EXPECT_EQ(r.pass, c.errorsWithin && c.spreadWithin) << c.what;
    }
}

// Failed passes are listed but not counted; a check without a counted pass
// fails; limits are the caller's; axle distances are judged like dimensions.
TEST(ReferenceCheckTest, FailedPassesLimitsAndAxles)
{
    ReferenceCheck::Vehicle v { "ref", 12000, 2500, 3800, { 3800, 1310 } };
    auto withAxles
        = [](ReferenceCheck::Pass p, std::optional<double> a1, std::optional<double> a2) {
              p.axles = { a1, a2 };
              return p;
          };
    std::vector<ReferenceCheck::Pass> passes = {
        withAxles(refPass(12040, 2500, 3800), 3820, 1300),
        withAxles(refPass(0, 0, 0, "over_speed"), std::nullopt, std::nullopt),
        withAxles(refPass(12060, 2500, 3800), 3790, 1320),
    };
    ReferenceCheck::Limit tight { 0.2, 30 }; // 0.2 % of 12 m = 24 mm, 30 mm allowance
    ReferenceCheck::Result r = ReferenceCheck::evaluate(v, passes, tight, ReferenceCheck::Limit(),
        ReferenceCheck::Limit(), ReferenceCheck::Limit());
    EXPECT_EQ(r.countedPasses, 2);
    EXPECT_EQ(r.failedPasses, 1);
    ASSERT_EQ(r.dimensions.size(), 5u);
    EXPECT_DOUBLE_EQ(r.dimensions[0].limit, 30);
    EXPECT_FALSE(r.dimensions[0].pass()); // 60 mm over
    EXPECT_EQ(r.dimensions[3].name, "axle1");
    EXPECT_EQ(r.dimensions[3].errors, (std::vector<double> { 20, -10 }));
    EXPECT_TRUE(r.dimensions[4].pass());
    EXPECT_FALSE(r.pass);

    r = ReferenceCheck::evaluate(v, passes); // default limits: 120 mm for the length
    EXPECT_TRUE(r.pass);

    // An axle distance missing from a counted pass cannot pass the check.
    passes[2].axles[1].reset();
    EXPECT_FALSE(ReferenceCheck::evaluate(v, passes).pass);

    const std::vector<ReferenceCheck::Pass> none = { refPass(0, 0, 0, "no_vehicle") };
    r = ReferenceCheck::evaluate(v, none);
    EXPECT_EQ(r.countedPasses, 0);
    EXPECT_FALSE(r.pass);
    EXPECT_EQ(r.dimensions[0].values.size(), 0u);
}

// The JSON line carries every figure, and the passes with their records.
TEST(ReferenceCheckTest, JsonLineCarriesTheFigures)
{
    const ReferenceCheck::Vehicle v { "A \"quoted\" name", 4500, 1800, 1500, {} };
    const std::vector<ReferenceCheck::Pass> passes
        = { refPass(4510, 1800, 1500), refPass(0, 0, 0, "several_vehicles") };
    const QByteArray json = ReferenceCheck::toJson(v, passes, ReferenceCheck::evaluate(v, passes));
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    EXPECT_EQ(o["result"].toString(), "pass");
    EXPECT_EQ(o["vehicle"].toString(), "A \"quoted\" name");
    EXPECT_EQ(o["passes"].toInt(), 1);
    EXPECT_EQ(o["failedpasses"].toInt(), 1);
    const QJsonObject length = o["dimensions"].toArray()[0].toObject();
    EXPECT_EQ(length["errors"].toArray()[0].toDouble(), 10);
    EXPECT_EQ(length["limit"].toDouble(), 50);
    EXPECT_FALSE(o["runs"].toArray()[1].toObject()["counted"].toBool());
}

// Axle distances a counted pass did not give: the values and errors keep
// their pass's place (null in the JSON line), the figures are those of the
// values there are, and that axle distance cannot pass. A passage without any
// axle measurement is counted separately: the text table says "not in record"
// when no counted pass has one.
TEST(ReferenceCheckTest, MissingAxleDistances)
{
    const ReferenceCheck::Vehicle v { "truck", 9000, 2500, 3500, { 4000, 1300 } };
    auto pass = [](std::vector<std::optional<double>> axles, bool recorded = true,
                    const QString &result = "ok") {
        ReferenceCheck::Pass p = refPass(9000, 2500, 3500, result);
        p.axles = std::move(axles);
        p.axlesRecorded = recorded;
        return p;
    };
    using Axles = std::vector<std::optional<double>>;
    struct Case {
        const char *what;
        std::vector<ReferenceCheck::Pass> passes;
        // axle1 and axle2: the JSON errors (NaN for null), missing count, pass
        std::vector<double> errors1, errors2;
        int missing1, missing2;
        bool pass1, pass2;
        int withoutAxles;
        const char *verdict2; // the text table's verdict of axle2
    } cases[] = {
        { "all given", { pass({ 4010, 1290 }), pass({ 3990, 1310 }) }, { 10, -10 }, { -10, 10 }, 0,
            0, true, true, 0, "pass" },
        { "the sensor saw one axle fewer in the second pass",
            { pass({ 4010, 1290 }), pass({ 4020 }), pass({ 4000, 1300 }) }, { 10, 20, 0 },
            { -10, NAN, 0 }, 0, 1, true, false, 0, "FAIL (1 missing)" },
        { "a failed pass between does not count as missing",
            { pass({ 4010, 1290 }), pass({}, true, "over_speed"), pass({ 4000, 1300 }) }, { 10, 0 },
            { -10, 0 }, 0, 0, true, true, 0, "pass" },
        { "no axle measurement at all", { pass({}, false), pass({}, false) }, { NAN, NAN },
            { NAN, NAN }, 2, 2, false, false, 2, "not in record" },
        { "one record without its axle block", { pass({ 4010, 1290 }), pass({}, false) },
            { 10, NAN }, { -10, NAN }, 1, 1, false, false, 1, "FAIL (1 missing)" },
    };
    for (const Case &c : cases) {
        const ReferenceCheck::Result r = ReferenceCheck::evaluate(v, c.passes);
        ASSERT_EQ(r.dimensions.size(), 5u) << c.what;
        EXPECT_EQ(r.passesWithoutAxles, c.withoutAxles) << c.what;
        const QJsonObject o
            = QJsonDocument::fromJson(ReferenceCheck::toJson(v, c.passes, r)).object();
        ASSERT_FALSE(o.isEmpty()) << c.what;
        const QJsonArray dims = o["dimensions"].toArray();
        const std::vector<double> *expected[] = { &c.errors1, &c.errors2 };
        const int missing[] = { c.missing1, c.missing2 };
        const bool passes[] = { c.pass1, c.pass2 };
        for (int a = 0; a < 2; ++a) {
            const ReferenceCheck::Figures &f = r.dimensions[size_t(3 + a)];
            EXPECT_EQ(int(f.missing.size()), missing[a]) << c.what << " axle" << a + 1;
            EXPECT_EQ(f.pass(), passes[a]) << c.what << " axle" << a + 1;
            const QJsonObject dim = dims[3 + a].toObject();
            EXPECT_EQ(dim["missing"].toInt(), missing[a]) << c.what;
            const QJsonArray errors = dim["errors"].toArray();
            ASSERT_EQ(size_t(errors.size()), expected[a]->size()) << c.what;
            ASSERT_EQ(dim["values"].toArray().size(), errors.size()) << c.what;
            double sum = 0;
            int present = 0;
            for (size_t i = 0; i < expected[a]->size(); ++i) {
                const double e = (*expected[a])[i];
                if (std::isnan(e)) {
                    EXPECT_TRUE(errors[int(i)].isNull()) << c.what << " pass " << i;
                    continue;
                }
                EXPECT_DOUBLE_EQ(errors[int(i)].toDouble(), e) << c.what << " pass " << i;
                sum += e;
                ++present;
            }
            // The mean is that of the errors there are.
            if (present > 0)
                EXPECT_NEAR(f.meanError, sum / present, 1e-9) << c.what;
        }
        EXPECT_EQ(r.pass, c.pass1 && c.pass2) << c.what;
        EXPECT_EQ(o["result"].toString(), r.pass ? "pass" : "fail") << c.what;
        const QStringList text = ReferenceCheck::toText(v, r);
        const QString axle2 = text.filter(QRegularExpression("^axle2 ")).value(0);
        EXPECT_TRUE(axle2.endsWith(QString::fromLatin1(c.verdict2)))
            << c.what << ": " << axle2.toStdString();
        // Each run carries its measured axle distances.
        const QJsonArray runs = o["runs"].toArray();
        for (size_t i = 0; i < c.passes.size(); ++i) {
            const QJsonObject run = runs[int(i)].toObject();
            EXPECT_EQ(run["axlesrecorded"].toBool(), c.passes[i].axlesRecorded) << c.what;
            EXPECT_EQ(size_t(run["axles"].toArray().size()), c.passes[i].axles.size()) << c.what;
        }
    }
}

// Certified axle distances as typed in the window or given on the command line.
TEST(ReferenceCheckTest, CertifiedAxleDistancesAsTyped)
{
    const struct {
        const char *text;
        bool ok;
        std::vector<double> axles;
    } cases[] = {
        { "", true, {} },
        { "  ", true, {} },
        { "3200,1350", true, { 3200, 1350 } },
        { "3200, 1350 ,1350", true, { 3200, 1350, 1350 } },
        { "3200，1350", true, { 3200, 1350 } }, // a full-width comma
        { "3200 1350.5", true, { 3200, 1350.5 } },
        { "1,2,3,4", true, { 1, 2, 3, 4 } },
        { "1,2,3,4,5", false, {} }, // no more than four
        { "3200,abc", false, {} },
        { "3200,-5", false, {} },
        { "0", false, {} },
        { "40000", false, {} },
    };
    for (const auto &c : cases) {
        std::vector<double> axles { 99 };
        EXPECT_EQ(ReferenceCheck::parseAxles(QString::fromUtf8(c.text), axles), c.ok) << c.text;
        EXPECT_EQ(axles, c.axles) << c.text;
    }
    EXPECT_EQ(ReferenceCheck::axlesText({ 3200, 1350.5 }), "3200,1350.5");
}
