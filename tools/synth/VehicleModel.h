#pragma once

#include "VehicleBox.h"

#include <vector>

// A vehicle made of axis-aligned boxes. Body parts make up the outline; thin parts
// (mirrors and the like) are scanned the same way but stick out of the outline, so they
// are kept apart for the true dimensions.
class VehicleModel
{
public:
    VehicleModel &addBox(const QString &name, double xMin, double xMax, double yMin, double yMax,
        double zMin, double zMax);
    // A body part centred on the vehicle axis.
    VehicleModel &addCentredBox(
        const QString &name, double width, double yMin, double yMax, double zMin, double zMax);
    VehicleModel &addThinPart(const QString &name, double xMin, double xMax, double yMin,
        double yMax, double zMin, double zMax);
    // Two thin parts mirrored about the vehicle axis, lateral range given for the left one.
    VehicleModel &addMirrorPair(
        double xInner, double xOuter, double yMin, double yMax, double zMin, double zMax);

    const std::vector<VehicleBox> &bodyParts() const { return m_body; }
    const std::vector<VehicleBox> &thinParts() const { return m_thin; }
    bool isEmpty() const { return m_body.empty() && m_thin.empty(); }

    // Every part (body and thin) whose longitudinal range holds the depth.
    std::vector<VehicleBox> partsAt(double depth) const;
    bool occupiesDepth(double depth) const;

    // Largest depth reached by any part: the vehicle length when the front is at 0.
    double length() const;
    // Outline of the body parts.
    double width() const;
    double height() const;
    // Outline including the thin parts.
    double widthWithThinParts() const;

private:
    std::vector<VehicleBox> m_body;
    std::vector<VehicleBox> m_thin;
};
