#include "engine/ReferenceCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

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
