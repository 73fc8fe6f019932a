#pragma once

// A point in the vehicle cross-section plane, millimetres.
// x is lateral (positive towards the left scanner), y the height above the road.
struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};
