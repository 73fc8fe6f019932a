#pragma once

#include "engine/Passage.h"

#include <QImage>
#include <QString>

// The two pictures of a measured passage's point cloud: image 1 looks at the vehicle
// from the side, image 2 from above. Both are 1024 x 768, drawn in software so that
// they can be made on the pipeline's thread without a display.
class ProfileImageRenderer
{
public:
    static constexpr int imageWidth = 1024;
    static constexpr int imageHeight = 768;

    // The picture of one view (image1: side view, otherwise top view). A passage with
    // too few left frames gives the plain white background.
    static QImage renderView(const Passage &p, bool image1);

    // Renders one view and stores it as folder/<imageName>_1.jpg (image1) or _2.jpg.
    // A missing folder is created. Always true: a picture that cannot be written is
    // logged and the measurement goes on without it.
    static bool RenderProfileImages(const Passage &p, bool image1, const QString &folder);

    // File name of a view's picture inside the image folder.
    static QString fileName(const Passage &p, bool image1);
};
