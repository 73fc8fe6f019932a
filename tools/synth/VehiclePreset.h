#pragma once

#include "VehicleModel.h"

#include <QString>

#include <optional>

// A ready-made vehicle: its model, the body type the station would select for it and
// the dimensions a correct measurement should come close to (mm).
struct VehiclePreset {
    // Open cargo box of a truck: side-board and floor heights above the road.
    struct CargoBox {
        double frontDepth = 0.0;
        double outerLength = 0.0;
        double innerLength = 0.0;
        double outerWidth = 0.0;
        double innerWidth = 0.0;
        double floorHeight = 0.0;
        double boardTop = 0.0;
        double boardHeight = 0.0; // boardTop - floorHeight
    };

    // Body of a semi-trailer: what the trailer steps report.
    struct Trailer {
        double frontDepth = 0.0;
        double bodyLength = 0.0;
        double bodyWidth = 0.0;
        double bodyHeight = 0.0;
    };

    struct Truth {
        double length = 0.0;
        double width = 0.0; // without mirrors
        double height = 0.0;
        double widthWithMirrors = 0.0;
        std::optional<CargoBox> cargoBox;
        std::optional<Trailer> trailer;
        std::optional<double> kingpinDepth; // behind the vehicle front
    };

    QString name;
    QString description;
    int bodyType = 0;
    VehicleModel model;
    Truth truth;

    // Front distance at which the kingpin passes a light curtain at the given plane,
    // 0 without kingpin.
    int kingpinFrontDistance(int curtainPlane) const
    {
        return truth.kingpinDepth ? int(curtainPlane - *truth.kingpinDepth) : 0;
    }
};
