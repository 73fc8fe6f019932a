// The lane's simulated cameras show the vehicle while it is in the lane, so the
// pictures the station takes when the vehicle has passed the gantry show it.
#include "SimulatedCamera.h"
#include "LaneFrame.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace simulatedcameratest {

// Share of the picture's middle that is not road or sky: the vehicle.
double vehicleShare(const QImage &image)
{
    int vehicle = 0, all = 0;
    for (int y = 70; y < 300; y += 5) {
        for (int x = 180; x < 460; x += 5) {
            const QColor c = image.pixelColor(x, y);
            const bool road = c == QColor(70, 75, 80) || c == QColor(235, 235, 235);
            const bool sky = c == QColor(150, 190, 225);
            const bool verge = c == QColor(90, 140, 70);
            vehicle += (road || sky || verge) ? 0 : 1;
            ++all;
        }
    }
    return double(vehicle) / all;
}

} // namespace simulatedcameratest

using simulatedcameratest::vehicleShare;

TEST(SimulatedCamera, DrawsTheFrontOrTheRearOfAVehicleAndOtherwiseTheEmptyLane)
{
    for (int camera : { 1, 2 }) {
        SCOPED_TRACE(camera);
        // Only the smoothed edges of the road lines are neither road nor verge.
        EXPECT_LT(vehicleShare(SimulatedCamera::render(camera, false)), 0.05);
        EXPECT_GT(vehicleShare(SimulatedCamera::render(camera, true)), 0.8);
    }
    // Front and rear differ: windscreen and headlights, or cargo box and tail lights.
    EXPECT_NE(SimulatedCamera::render(1, true), SimulatedCamera::render(2, true));
}

TEST(SimulatedCamera, TheVehicleStaysInViewUntilTheStationHasTakenItsPictures)
{
    SimulatedCamera camera(1, "127.0.0.1:0", "http://%1/snapshot.jpg", "", "");
    LaneFrame empty;
    LaneFrame vehicle;
    vehicle.vehicle = true;
    vehicle.frontDistance = 25000;
    camera.sendFrame(empty);
    EXPECT_FALSE(camera.seesVehicle());
    for (int i = 0; i < 10; ++i)
        camera.sendFrame(vehicle);
    EXPECT_TRUE(camera.seesVehicle());
    // The station takes its pictures once 29 empty frames followed the vehicle.
    for (int i = 0; i < 30; ++i)
        camera.sendFrame(empty);
    EXPECT_TRUE(camera.seesVehicle());
    for (int i = 0; i < SimulatedCamera::VehicleHoldFrames; ++i)
        camera.sendFrame(empty);
    EXPECT_FALSE(camera.seesVehicle());
}
