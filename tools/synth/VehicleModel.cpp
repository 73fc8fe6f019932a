/*
 * Builds a vehicle from axis-aligned boxes kept in two lists, body parts and thin parts, and
 * answers outline and depth queries over them. Each add method passes its ranges through makeBox
 * and returns the model, so calls can be chained. The depth queries partsAt, occupiesDepth and
 * length look at both lists. width and height use only the body list, while widthWithThinParts
 * spans both.
 */
#include "VehicleModel.h"

#include <algorithm>
#include <limits>

namespace {

// Orders each pair so min never exceeds max, whatever order the caller gives; for example xMin 5,
// xMax 2 is stored as 2..5.
VehicleBox makeBox(const QString &name, double xMin, double xMax, double yMin, double yMax,
    double zMin, double zMax)
{
    VehicleBox b;
    b.name = name;
    b.xMin = std::min(xMin, xMax);
    b.xMax = std::max(xMin, xMax);
    b.yMin = std::min(yMin, yMax);
    b.yMax = std::max(yMin, yMax);
    b.zMin = std::min(zMin, zMax);
    b.zMax = std::max(zMin, zMax);
    return b;
}

// Returns 0 when both lists are empty, because lo stays at the largest double and hi at the
// lowest. With body x -1250..1250 and mirrors at 1250..1540 and -1540..-1250, the result is 3080.
double lateralSpan(const std::vector<VehicleBox> &a, const std::vector<VehicleBox> &b)
{
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (const auto *list : { &a, &b }) {
        for (const VehicleBox &box : *list) {
            lo = std::min(lo, box.xMin);
            hi = std::max(hi, box.xMax);
        }
    }
    return hi > lo ? hi - lo : 0.0;
}

} // namespace

VehicleModel &VehicleModel::addBox(const QString &name, double xMin, double xMax, double yMin,
    double yMax, double zMin, double zMax)
{
    m_body.push_back(makeBox(name, xMin, xMax, yMin, yMax, zMin, zMax));
    return *this;
}

VehicleModel &VehicleModel::addCentredBox(
    const QString &name, double width, double yMin, double yMax, double zMin, double zMax)
{
    // A width of 2500 gives x -1250..1250.
    return addBox(name, -width / 2.0, width / 2.0, yMin, yMax, zMin, zMax);
}

VehicleModel &VehicleModel::addThinPart(const QString &name, double xMin, double xMax, double yMin,
    double yMax, double zMin, double zMax)
{
    m_thin.push_back(makeBox(name, xMin, xMax, yMin, yMax, zMin, zMax));
    return *this;
}

VehicleModel &VehicleModel::addMirrorPair(
    double xInner, double xOuter, double yMin, double yMax, double zMin, double zMax)
{
    addThinPart(QStringLiteral("left mirror"), xInner, xOuter, yMin, yMax, zMin, zMax);
    // Negating and swapping the left range keeps min below max: xInner 1250 and xOuter 1540 give
    // -1540..-1250.
    return addThinPart(QStringLiteral("right mirror"), -xOuter, -xInner, yMin, yMax, zMin, zMax);
}

std::vector<VehicleBox> VehicleModel::partsAt(double depth) const
{
    std::vector<VehicleBox> parts;
    // The result lists body parts first, then thin parts, each in the order they were added.
    for (const auto *list : { &m_body, &m_thin }) {
        for (const VehicleBox &box : *list) {
            if (box.containsDepth(depth))
                parts.push_back(box);
        }
    }
    return parts;
}

bool VehicleModel::occupiesDepth(double depth) const
{
    for (const auto *list : { &m_body, &m_thin }) {
        for (const VehicleBox &box : *list) {
            // Uses the same test as partsAt, so this is true exactly when partsAt would return a
            // non-empty list, and it stops at the first match.
            if (box.containsDepth(depth))
                return true;
        }
    }
    return false;
}

double VehicleModel::length() const
{
    // Starts at 0, so an empty model has length 0 and negative depths are ignored; the length is
    // measured from depth 0, not from the smallest zMin.
    double len = 0.0;
    for (const auto *list : { &m_body, &m_thin }) {
        for (const VehicleBox &box : *list)
            len = std::max(len, box.zMax);
    }
    return len;
}

double VehicleModel::width() const
{
    // The empty second list limits the span to body parts.
    return lateralSpan(m_body, {});
}

double VehicleModel::height() const
{
    // Only body parts count, so thin parts never raise the height; an empty body gives 0.
    double h = 0.0;
    for (const VehicleBox &box : m_body)
        h = std::max(h, box.yMax);
    return h;
}

double VehicleModel::widthWithThinParts() const
{
    return lateralSpan(m_body, m_thin);
}
