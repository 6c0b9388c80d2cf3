// Draws the window's background picture ("MyPng" of the resource file) at build time, so
// that the picture is made from source like everything else. The areas match the places
// of the window's controls: the title and toolbar band, the file list panel on the left
// and the settings panel on the right, which shows a book while no file is listed.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

constexpr int kWidth = 754, kHeight = 571, kBand = 96;

void DrawBand(QPainter& p) {
    QLinearGradient band(0, 0, 0, kBand);
    band.setColorAt(0, QColor(24, 52, 80));
    band.setColorAt(1, QColor(44, 96, 136));
    p.fillRect(0, 0, kWidth, kBand, band);
    p.fillRect(0, 0, kWidth, 30, QColor(0, 0, 0, 40));
    // Soft light behind the toolbar, strongest where the buttons sit.
    QRadialGradient glow(200, 60, 260);
    glow.setColorAt(0, QColor(255, 255, 255, 34));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(0, 30, kWidth, kBand - 30, glow);
    // Pages fanning out on the right of the band.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 10 + i * 4));
        p.save();
        p.translate(560, 120);
        p.rotate(-32 + i * 9);
        p.drawRoundedRect(QRectF(-20, -150, 40, 110), 4, 4);
        p.restore();
    }
    p.fillRect(0, kBand - 2, kWidth, 2, QColor(127, 179, 213));
}

void DrawBody(QPainter& p) {
    QLinearGradient body(0, kBand, 0, kHeight);
    body.setColorAt(0, QColor(243, 246, 249));
    body.setColorAt(1, QColor(222, 230, 238));
    p.fillRect(0, kBand, kWidth, kHeight - kBand, body);
    p.setPen(QPen(QColor(195, 208, 220), 1));
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawRoundedRect(QRectF(6.5, 98.5, 462, 467), 8, 8);
    p.setBrush(QColor(234, 240, 246));
    p.drawRoundedRect(QRectF(470.5, 98.5, 277, 467), 8, 8);
    // Rule between the output and profile rows and the convert row.
    p.setPen(QPen(QColor(210, 220, 230), 1));
    p.drawLine(QPointF(14, 397.5), QPointF(460, 397.5));
    p.drawLine(QPointF(14, 439.5), QPointF(460, 439.5));
}

void DrawBook(QPainter& p, QPointF centre, qreal size) {
    const QColor line(176, 196, 216), fill(246, 249, 252);
    QPainterPath left;
    left.moveTo(centre.x(), centre.y() - size * 0.30);
    left.cubicTo(centre.x() - size * 0.25, centre.y() - size * 0.45, centre.x() - size * 0.5,
                 centre.y() - size * 0.42, centre.x() - size * 0.62, centre.y() - size * 0.34);
    left.lineTo(centre.x() - size * 0.62, centre.y() + size * 0.40);
    left.cubicTo(centre.x() - size * 0.5, centre.y() + size * 0.32, centre.x() - size * 0.25,
                 centre.y() + size * 0.34, centre.x(), centre.y() + size * 0.48);
    left.closeSubpath();
    QPainterPath right =
        QTransform().translate(centre.x(), 0).scale(-1, 1).translate(-centre.x(), 0).map(left);
    p.setPen(QPen(line, 2));
    p.setBrush(fill);
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(196, 212, 228), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        qreal y = centre.y() - size * 0.22 + i * size * 0.1;
        p.drawLine(QPointF(centre.x() - size * 0.52, y),
                   QPointF(centre.x() - size * 0.1, y + size * 0.03));
        p.drawLine(QPointF(centre.x() + size * 0.1, y + size * 0.03),
                   QPointF(centre.x() + size * 0.52, y));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        DrawBand(p);
        DrawBody(p);
        DrawBook(p, QPointF(609, 320), 200);
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
