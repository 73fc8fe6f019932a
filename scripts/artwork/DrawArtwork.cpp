// Draws the station window's pictures (lamps, tool-button icons, background)
// into resources/. Run once after changing a picture:
//   g++ -std=c++20 -fPIC scripts/artwork/DrawArtwork.cpp -o /tmp/draw-artwork \
//       $(pkg-config --cflags --libs Qt6Gui) && QT_QPA_PLATFORM=offscreen /tmp/draw-artwork
//       resources
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Icons start from a fully transparent premultiplied image, so anything left unpainted stays
// see-through in the PNG.
QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool save(const QImage &image, const QString &folder, const QString &name)
{
    // Each file prints its own line, and the result is returned so main can carry on after a
    // failure and still report it.
    const bool ok = image.save(folder + "/" + name, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(name));
    return ok;
}

// A glossy ball: the lamp of one scanner.
QImage ball(QColor base)
{
    QImage image = canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Stop 0 sits at the focal point (32,46), below the centre, and stop 1 on the radius of 34,
    // just past the ellipse's 28-pixel radius.
    QRadialGradient body(QPointF(32, 40), 34, QPointF(32, 46));
    body.setColorAt(0.0, base.lighter(170));
    body.setColorAt(0.6, base);
    body.setColorAt(1.0, base.darker(220));
    p.setPen(QPen(base.darker(260), 1.5));
    p.setBrush(body);
    // The 56-pixel circle at (4,4) leaves a 4-pixel margin on a 64-pixel canvas, so the 1.5-pixel
    // pen and the antialiasing are not clipped.
    p.drawEllipse(QRectF(4, 4, 56, 56));
    // The gradient runs from y 6 to 32, and the highlight ellipse spans y 7 to 31, so it fades
    // from nearly opaque white to alpha 10 inside it; with no pen it has no outline.
    QLinearGradient gloss(QPointF(32, 6), QPointF(32, 32));
    gloss.setColorAt(0.0, QColor(255, 255, 255, 230));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QRectF(14, 7, 36, 24));
    return image;
}

// The background button: a side profile of a truck, in the colour of its state.
QImage profile(QColor colour)
{
    QImage image = canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath truck;
    truck.moveTo(4, 46);
    truck.lineTo(4, 14);
    truck.lineTo(40, 14);
    truck.lineTo(40, 24);
    truck.lineTo(52, 24);
    truck.lineTo(60, 36);
    truck.lineTo(60, 46);
    // Closing the path from (60,46) back to (4,46) draws the flat bottom edge under the box and
    // the sloped cab.
    truck.closeSubpath();
    p.setPen(QPen(colour.darker(180), 2));
    p.setBrush(colour);
    p.drawPath(truck);
    // The pen is still the darker outline, so the grey wheels at y 48 are ringed and overlap the
    // body's bottom edge at 46.
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(16, 48), 6, 6);
    p.drawEllipse(QPointF(48, 48), 6, 6);
    // The scan lines of the gantry.
    p.setPen(QPen(colour.lighter(150), 1.5, Qt::DashLine));
    // All three dashes lie over the box, which runs from x 4 to 40, and they end at y 12, above
    // its roof at 14.
    for (int x : { 12, 22, 32 })
        p.drawLine(x, 4, x, 12);
    return image;
}

// The system button: a power symbol on a round key.
QImage power(QColor key)
{
    QImage image = canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre at y 28, above the key's middle, puts the lightest part near the top.
    QRadialGradient body(QPointF(32, 28), 34);
    body.setColorAt(0.0, key.lighter(150));
    body.setColorAt(1.0, key.darker(170));
    p.setPen(QPen(key.darker(250), 2));
    p.setBrush(body);
    p.drawEllipse(QRectF(4, 4, 56, 56));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the arc starts at 120° and runs 300° round to 60°,
    // leaving a 60° gap centred at the top for the stroke, which rises 5 pixels above the ring's
    // top at y 18.
    p.drawArc(QRectF(18, 18, 28, 28), 120 * 16, 300 * 16);
    p.drawLine(QPointF(32, 13), QPointF(32, 31));
    return image;
}

QImage background()
{
    // An opaque format is used because the gradient fill below covers every pixel.
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 720));
    sky.setColorAt(0.0, QColor(22, 52, 92));
    sky.setColorAt(0.07, QColor(34, 78, 128));
    // Stops 0.07 and 0.0701 give a hard edge at 0.07 × 720 = 50.4 pixels: a dark band at the top,
    // then the light field.
    sky.setColorAt(0.0701, QColor(214, 225, 238));
    sky.setColorAt(1.0, QColor(176, 194, 216));
    p.fillRect(image.rect(), sky);
    // A faint gantry outline behind the fields.
    p.setPen(QPen(QColor(255, 255, 255, 90), 6));
    // The uprights stand at x 930 and 1250 from y 700 up to 420, and the crossbeam overhangs each
    // of them by 10 pixels.
    p.drawLine(930, 700, 930, 420);
    p.drawLine(1250, 700, 1250, 420);
    p.drawLine(920, 420, 1260, 420);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // Lines are drawn at y 80, 120 and so on up to 680, which is 16 lines.
    for (int y = 80; y < 720; y += 40)
        p.drawLine(0, y, 1280, y);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Without an argument, the folder is resources, relative to the working directory.
    const QString folder = argc > 1 ? argv[1] : "resources";
    bool ok = true;
    // Each &= still runs every save after a failure, and the exit code is 1 if any of them failed.
    ok &= save(ball(QColor(210, 30, 30)), folder, "aqua_ball_red.png");
    ok &= save(ball(QColor(20, 170, 40)), folder, "aqua_ball_green.png");
    ok &= save(ball(QColor(30, 90, 220)), folder, "aqua_ball_blue.png");
    ok &= save(ball(QColor(140, 40, 190)), folder, "aqua_ball_purple.png");
    ok &= save(profile(QColor(60, 60, 60)), folder, "Profile_black.png");
    ok &= save(profile(QColor(30, 170, 60)), folder, "Profile_Green.png");
    ok &= save(power(QColor(30, 160, 60)), folder, "button_turn_on.png");
    ok &= save(power(QColor(200, 40, 40)), folder, "button_turn_off.png");
    ok &= save(background(), folder, "background.png");
    return ok ? 0 : 1;
}
