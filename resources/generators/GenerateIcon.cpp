// Draws the program's picture: the R/W's microcontroller, a dark chip with
// six pins on each side, and a green arrow pointing up into it (new
// firmware going in). One table of shapes on a 64-unit square is drawn
// either as a PNG of any size or as SVG, so the about box, the window icon
// and the desktop icons are one picture at every size.
//
// usage: GenerateIcon png <size in pixels> <output file>
//        GenerateIcon svg <output file>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnits = 64.0;  // the picture's own square
constexpr int kMinSize = 16;
constexpr int kMaxSize = 1024;

constexpr unsigned kPinGrey = 0xBEBEC8;
constexpr unsigned kChipEdge = 0x2D323C;
constexpr unsigned kChipFace = 0x3C424E;
constexpr unsigned kArrowGreen = 0x28AA46;

// A rounded rectangle (radius > 0) or a polygon (points).
struct Shape {
    unsigned rgb;
    double x = 0, y = 0, width = 0, height = 0, radius = 0;
    std::vector<QPointF> points;
};

Shape RoundedRect(unsigned rgb, double x, double y, double width, double height, double radius) {
    return Shape{rgb, x, y, width, height, radius, {}};
}

Shape Polygon(unsigned rgb, std::vector<QPointF> points) {
    return Shape{rgb, 0, 0, 0, 0, 0, std::move(points)};
}

// The notch that marks pin 1's end of the chip: a half disc hanging from
// the top edge.
Shape Notch(unsigned rgb, double cx, double top, double r) {
    constexpr int kSteps = 16;
    std::vector<QPointF> points;
    for (int i = 0; i <= kSteps; ++i) {
        const double a = kPi * i / kSteps;
        points.emplace_back(cx + r * std::cos(a), top + r * std::sin(a));
    }
    return Polygon(rgb, std::move(points));
}

std::vector<Shape> Picture() {
    constexpr int kPins = 6;
    constexpr double kPinTop = 14, kPinPitch = 7, kPinHeight = 3, kPinLength = 8;
    constexpr double kBodyLeft = 12, kBodyTop = 8, kBodyWidth = 40, kBodyHeight = 48;
    constexpr double kEdge = 1.25;
    std::vector<Shape> shapes;
    for (int i = 0; i < kPins; ++i) {
        const double y = kPinTop + kPinPitch * i;
        // Each pin reaches under the body, so no seam shows at small sizes.
        shapes.push_back(
            RoundedRect(kPinGrey, kBodyLeft - kPinLength + 2, y, kPinLength, kPinHeight, 0.75));
        shapes.push_back(
            RoundedRect(kPinGrey, kBodyLeft + kBodyWidth - 2, y, kPinLength, kPinHeight, 0.75));
    }
    shapes.push_back(RoundedRect(kChipEdge, kBodyLeft, kBodyTop, kBodyWidth, kBodyHeight, 3));
    shapes.push_back(RoundedRect(kChipFace, kBodyLeft + kEdge, kBodyTop + kEdge,
                                 kBodyWidth - 2 * kEdge, kBodyHeight - 2 * kEdge, 2));
    shapes.push_back(Notch(kChipEdge, 32, kBodyTop + kEdge, 4));
    shapes.push_back(Polygon(
        kArrowGreen, {{32, 15}, {46.5, 31}, {37, 31}, {37, 50}, {27, 50}, {27, 31}, {17.5, 31}}));
    return shapes;
}

bool WritePng(int size, const char* path) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kUnits, size / kUnits);
    painter.setPen(Qt::NoPen);
    for (const Shape& shape : Picture()) {
        painter.setBrush(QColor::fromRgb(shape.rgb));
        if (shape.points.empty()) {
            painter.drawRoundedRect(QRectF(shape.x, shape.y, shape.width, shape.height),
                                    shape.radius, shape.radius);
        } else {
            painter.drawPolygon(
                QPolygonF(QList<QPointF>(shape.points.begin(), shape.points.end())));
        }
    }
    painter.end();
    return image.save(QString::fromLocal8Bit(path), "PNG");
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Colour(unsigned rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
    return text;
}

bool WriteSvg(const char* path) {
    std::ofstream out(path, std::ios::binary);
    const std::string side = Number(kUnits);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << side << "\" height=\"" << side
        << "\" viewBox=\"0 0 " << side << ' ' << side << "\">\n";
    for (const Shape& shape : Picture()) {
        if (shape.points.empty()) {
            out << "  <rect x=\"" << Number(shape.x) << "\" y=\"" << Number(shape.y)
                << "\" width=\"" << Number(shape.width) << "\" height=\"" << Number(shape.height)
                << "\" rx=\"" << Number(shape.radius) << "\" fill=\"" << Colour(shape.rgb)
                << "\"/>\n";
        } else {
            out << "  <polygon points=\"";
            for (std::size_t i = 0; i < shape.points.size(); ++i) {
                if (i > 0) out << ' ';
                out << Number(shape.points[i].x()) << ',' << Number(shape.points[i].y());
            }
            out << "\" fill=\"" << Colour(shape.rgb) << "\"/>\n";
        }
    }
    out << "</svg>\n";
    return static_cast<bool>(out.flush());
}

int Usage() {
    std::fputs(
        "usage: GenerateIcon png <size> <output file>\n"
        "       GenerateIcon svg <output file>\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind == "svg" && argc == 3) {
        if (WriteSvg(argv[2])) return 0;
        std::fprintf(stderr, "GenerateIcon: cannot write %s\n", argv[2]);
        return 1;
    }
    if (kind == "png" && argc == 4) {
        char* end = nullptr;
        const long size = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || size < kMinSize || size > kMaxSize) return Usage();
        if (WritePng(static_cast<int>(size), argv[3])) return 0;
        std::fprintf(stderr, "GenerateIcon: cannot write %s\n", argv[3]);
        return 1;
    }
    return Usage();
}
