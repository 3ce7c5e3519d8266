// Makes the window icon (favicon.ico) and the cover placeholder (cover_placeholder.png) of this
// folder with Qt alone; run once by hand when they are to change, and commit the files:
//   g++ -std=c++17 -fPIC make_assets.cpp -o make_assets $(pkg-config --cflags --libs Qt6Gui)
//   QT_QPA_PLATFORM=offscreen ./make_assets .
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstdio>

static const QColor BLUE(0x1f, 0x4a, 0x7c), GOLD(0xf0, 0xbe, 0x3c);

static QImage emblem(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(BLUE);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setBrush(GOLD);
    const double r1 = size * 0.39;
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), r1, r1);
    p.setBrush(BLUE);
    const double r2 = size * 0.25;
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), r2, r2);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(std::max(5, int(size * 0.2)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("OF"));
    return img;
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The window icon: 32 x 32 reads well in a title bar and a task bar.
    QImage icon = emblem(32);
    QImageWriter ico(out + "/favicon.ico", "ico");
    if (!ico.write(icon)) {
        fprintf(stderr, "ico: %s\n", qPrintable(ico.errorString()));
        return 1;
    }

    // The cover sent for a record without one: a plain page that says there is no cover.
    const int W = 400, H = 600;
    QImage page(W, H, QImage::Format_RGB32);
    page.fill(QColor(0xee, 0xf0, 0xf3));
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(QColor(0xc4, 0xca, 0xd3), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(18, 18, W - 36, H - 36));
    p.fillRect(QRectF(18, 18, 26, H - 36), QColor(0xd8, 0xdd, 0xe4));  // the spine
    p.drawImage(QPointF((W - 160) / 2.0 + 12, 150), emblem(160));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(34);
    p.setFont(f);
    p.setPen(QColor(0x4a, 0x55, 0x66));
    p.drawText(QRectF(44, 350, W - 62, 50), Qt::AlignCenter, QString::fromUtf8("Brak okładki"));
    f.setBold(false);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(QColor(0x7a, 0x84, 0x94));
    p.drawText(QRectF(44, 405, W - 62, 40), Qt::AlignCenter, QStringLiteral("Orbisca Fostra"));
    p.end();
    QImageWriter png(out + "/cover_placeholder.png", "png");
    png.setQuality(0);
    if (!png.write(page)) {
        fprintf(stderr, "png: %s\n", qPrintable(png.errorString()));
        return 1;
    }
    return 0;
}
