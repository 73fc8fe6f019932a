#pragma once

#include <QString>

// One axis-aligned part of a synthetic vehicle, in mm: x lateral (positive towards the
// left scanner), y height above the road, z depth measured from the vehicle front
// backwards. The part occupies [min, max) along z.
struct VehicleBox {
    QString name;
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
    double zMin = 0.0;
    double zMax = 0.0;

    bool containsDepth(double z) const { return z >= zMin && z < zMax; }
    bool containsLateral(double x) const { return x >= xMin && x <= xMax; }
};
