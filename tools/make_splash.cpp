// Draws the splash picture, the About picture and the application icons.
//   make_splash GRAPHICS_DIR PACKAGING_DIR
// writes GRAPHICS_DIR/splash.png (400 x 272), GRAPHICS_DIR/about.png
// (136 x 130), the window icon GRAPHICS_DIR/app_icon.png and
// PACKAGING_DIR/vostrel.png (256 x 256) with vostrel-48.png
// and vostrel-128.png, and the file types' icons
// PACKAGING_DIR/mime-icons/SIZE/application-x-vostrel-TYPE.png (48 and 128). The splash window is see-through wherever the picture
// holds exactly RGB(253, 33, 255), so that colour fills the area outside its
// rounded card, and the card's edge is drawn without anti-aliasing: a blended
// edge pixel would be neither the key colour nor the card and would show as a
// pink fringe.
#include <algorithm>

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>
#include <cstdio>

#include "base/version.h"

namespace {

const QColor KeyColour(253, 33, 255);
const QColor Ink(32, 40, 56);
const QColor Accent(36, 99, 196);
const QColor AcceptFill(222, 244, 226);
const QColor StateFill(255, 255, 255);

struct TDrawnState {
    QPointF Centre;
    bool Accept;
};

// A line from one circle's rim to another's with a filled arrow head.
void DrawArrow(QPainter& P, QPointF From, QPointF To, double Radius, double Pen) {
    QPointF D = To - From;
    double Length = std::hypot(D.x(), D.y());
    if (Length <= 2 * Radius) return;
    QPointF U = D / Length;
    QPointF A = From + U * Radius;
    QPointF B = To - U * Radius;
    double Head = Pen * 4.5;
    QPointF N(-U.y(), U.x());
    P.setPen(QPen(Ink, Pen, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(A, B - U * Head * 0.6);
    QPolygonF Tip;
    Tip << B << B - U * Head + N * Head * 0.45 << B - U * Head - N * Head * 0.45;
    P.setPen(Qt::NoPen);
    P.setBrush(Ink);
    P.drawPolygon(Tip);
}

// A loop above a state: a circle whose lower part the state, drawn later
// with an opaque fill, hides; the head sits where it enters the state's rim.
void DrawLoop(QPainter& P, QPointF Centre, double Radius, double Pen, QColor Colour = Ink,
              double HeadFactor = 4.5) {
    double R = Radius * 0.6;
    double D = Radius + R * 0.45;
    QPointF C = Centre - QPointF(0, D);
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(Colour, Pen));
    P.drawEllipse(C, R, R);
    double A = (D * D + Radius * Radius - R * R) / (2 * D);
    double H = std::sqrt(std::max(0.0, Radius * Radius - A * A));
    QPointF Tip = Centre + QPointF(H, -A);
    QPointF Radial = Tip - C;
    QPointF U(-Radial.y(), Radial.x());
    if (U.y() < 0) U = -U;
    U /= std::hypot(U.x(), U.y());
    // Half along the loop, half towards the state's centre: the head then
    // reads as entering the state.
    U = U + (Centre - Tip) / Radius;
    U /= std::hypot(U.x(), U.y());
    QPointF N(-U.y(), U.x());
    double Head = Pen * HeadFactor;
    QPolygonF Shape;
    Shape << Tip << Tip - U * Head + N * Head * 0.45 << Tip - U * Head - N * Head * 0.45;
    P.setPen(Qt::NoPen);
    P.setBrush(Colour);
    P.drawPolygon(Shape);
}

void DrawState(QPainter& P, const TDrawnState& S, double Radius, double Pen, const QString& Name, double FontSize) {
    P.setPen(QPen(Ink, Pen));
    P.setBrush(S.Accept ? AcceptFill : StateFill);
    P.drawEllipse(S.Centre, Radius, Radius);
    if (S.Accept) {
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(S.Centre, Radius - Pen * 2.2, Radius - Pen * 2.2);
    }
    if (Name.isEmpty()) return;
    QFont F("Liberation Sans");
    F.setPixelSize(int(FontSize));
    F.setItalic(true);
    P.setFont(F);
    P.setPen(Ink);
    P.drawText(QRectF(S.Centre.x() - Radius, S.Centre.y() - Radius, 2 * Radius, 2 * Radius), Qt::AlignCenter, Name);
}

void DrawLabel(QPainter& P, QPointF At, const QString& Text, double FontSize) {
    QFont F("Liberation Mono");
    F.setPixelSize(int(FontSize));
    F.setBold(true);
    P.setFont(F);
    P.setPen(Accent);
    P.drawText(QRectF(At.x() - 40, At.y() - FontSize, 80, 2 * FontSize), Qt::AlignCenter, Text);
}

// Three states over {0,1}: q0 -1-> q1 -0-> q2 (accepting) with loops; the
// small drawing of the splash and the About box.
void DrawSampleAutomaton(QPainter& P, QPointF Origin, double Scale, bool Names) {
    double R = 19 * Scale, Pen = 1.6 * Scale;
    TDrawnState Q0{Origin + QPointF(0, 0) * Scale, false};
    TDrawnState Q1{Origin + QPointF(78, 0) * Scale, false};
    TDrawnState Q2{Origin + QPointF(156, 0) * Scale, true};
    // The first-state arrow comes from the left.
    DrawArrow(P, Q0.Centre - QPointF(42 * Scale + R, 0), Q0.Centre, R, Pen);
    DrawArrow(P, Q0.Centre, Q1.Centre, R, Pen);
    DrawArrow(P, Q1.Centre, Q2.Centre, R, Pen);
    DrawLoop(P, Q0.Centre, R, Pen);
    DrawLoop(P, Q2.Centre, R, Pen);
    P.setRenderHint(QPainter::Antialiasing);
    DrawState(P, Q0, R, Pen, Names ? "q0" : "", 14 * Scale);
    DrawState(P, Q1, R, Pen, Names ? "q1" : "", 14 * Scale);
    DrawState(P, Q2, R, Pen, Names ? "q2" : "", 14 * Scale);
    if (!Names) return;
    DrawLabel(P, (Q0.Centre + Q1.Centre) / 2 - QPointF(0, 9 * Scale), "1", 12 * Scale);
    DrawLabel(P, (Q1.Centre + Q2.Centre) / 2 - QPointF(0, 9 * Scale), "0", 12 * Scale);
    DrawLabel(P, Q0.Centre - QPointF(0, R * 2.5), "0", 12 * Scale);
    DrawLabel(P, Q2.Centre - QPointF(0, R * 2.5), "0,1", 12 * Scale);
}

void DrawGrid(QPainter& P, QRectF Area, int Step, QColor Colour) {
    P.setPen(QPen(Colour, 1));
    for (double X = Area.left() + Step; X < Area.right(); X += Step) P.drawLine(QPointF(X, Area.top()), QPointF(X, Area.bottom()));
    for (double Y = Area.top() + Step; Y < Area.bottom(); Y += Step) P.drawLine(QPointF(Area.left(), Y), QPointF(Area.right(), Y));
}

QImage MakeSplash() {
    const int W = 400, H = 272, Corner = 22;
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(KeyColour);
    QPainterPath Card;
    Card.addRoundedRect(QRectF(0, 0, W, H), Corner, Corner);

    // The card: shape without anti-aliasing, everything inside clipped to it.
    QPainter P(&Image);
    QLinearGradient Back(0, 0, 0, H);
    Back.setColorAt(0, QColor(250, 252, 255));
    Back.setColorAt(1, QColor(226, 234, 246));
    P.setPen(Qt::NoPen);
    P.setBrush(Back);
    P.drawPath(Card);
    P.setClipPath(Card);
    DrawGrid(P, QRectF(0, 0, W, H), 20, QColor(222, 228, 238));

    P.setRenderHint(QPainter::Antialiasing);
    // A band across the top with the program's name.
    QLinearGradient Band(0, 0, W, 0);
    Band.setColorAt(0, QColor(28, 72, 150));
    Band.setColorAt(1, Accent);
    P.setPen(Qt::NoPen);
    P.setBrush(Band);
    P.drawRect(QRectF(0, 0, W, 92));
    QFont Title("Liberation Sans");
    Title.setPixelSize(52);
    Title.setBold(true);
    P.setFont(Title);
    P.setPen(QColor(0, 0, 0, 60));
    P.drawText(QRectF(30, 14, W - 60, 64), Qt::AlignLeft | Qt::AlignVCenter, "Vostrel");
    P.setPen(Qt::white);
    P.drawText(QRectF(28, 12, W - 60, 64), Qt::AlignLeft | Qt::AlignVCenter, "Vostrel");
    QFont Sub("Liberation Sans");
    Sub.setPixelSize(13);
    P.setFont(Sub);
    P.setPen(QColor(214, 228, 250));
    P.drawText(QRectF(W - 190, 56, 168, 24), Qt::AlignRight | Qt::AlignVCenter, VostrelShortVersion);

    DrawSampleAutomaton(P, QPointF(128, 202), 1.25, true);

    QFont Foot("Liberation Sans");
    Foot.setPixelSize(12);
    P.setFont(Foot);
    P.setPen(QColor(96, 108, 128));
    P.drawText(QRectF(24, H - 30, W - 48, 20), Qt::AlignRight | Qt::AlignVCenter, "ZEM");

    // The rim, inside the card so it never blends with the key colour.
    P.setClipping(false);
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(28, 72, 150), 2));
    P.drawPath(Card.translated(0, 0));
    P.end();

    // Whatever the rim's pen touched outside the card becomes key colour again,
    // so the visible shape is exactly the card.
    QImage Mask(W, H, QImage::Format_RGB32);
    Mask.fill(Qt::black);
    QPainter M(&Mask);
    M.setPen(Qt::NoPen);
    M.setBrush(Qt::white);
    M.drawPath(Card);
    M.end();
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            if (Mask.pixel(X, Y) != qRgb(255, 255, 255)) Image.setPixel(X, Y, KeyColour.rgb());
            else if (Image.pixel(X, Y) == KeyColour.rgb()) Image.setPixel(X, Y, qRgb(252, 33, 255));
    return Image;
}

QImage MakeAbout() {
    const int W = 136, H = 130;
    QImage Image(W, H, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);
    // The box shows the picture 8 pixels higher than its top, so the drawing
    // sits a little low in it.
    QPointF C(68, 62);
    QRadialGradient Glow(C, 60);
    Glow.setColorAt(0, QColor(216, 230, 252));
    Glow.setColorAt(1, QColor(216, 230, 252, 0));
    P.setPen(Qt::NoPen);
    P.setBrush(Glow);
    P.drawEllipse(C, 62, 58);
    double R = 22, Pen = 2.2;
    TDrawnState A{C + QPointF(-30, 20), false};
    TDrawnState B{C + QPointF(32, 20), true};
    DrawArrow(P, A.Centre - QPointF(34, -4) - QPointF(0, 4), A.Centre, R, Pen);
    DrawArrow(P, A.Centre, B.Centre, R, Pen);
    DrawLoop(P, B.Centre, R, Pen);
    DrawLoop(P, A.Centre, R, Pen);
    DrawState(P, A, R, Pen, "q0", 15);
    DrawState(P, B, R, Pen, "q1", 15);
    return Image;
}

QImage MakeIcon(int Size) {
    QImage Image(Size, Size, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);
    double S = Size / 256.0;
    QRectF Tile(10 * S, 10 * S, 236 * S, 236 * S);
    QLinearGradient Back(0, Tile.top(), 0, Tile.bottom());
    Back.setColorAt(0, QColor(56, 124, 222));
    Back.setColorAt(1, QColor(24, 66, 142));
    P.setPen(Qt::NoPen);
    P.setBrush(Back);
    P.drawRoundedRect(Tile, 44 * S, 44 * S);
    // Two states, a plain one with a loop and an accepting one, joined by an
    // arrow. The fills are opaque: they hide the lower part of the loop.
    double R = 36 * S, Pen = 8 * S;
    QPointF A(70 * S, 148 * S), B(186 * S, 148 * S);
    QColor Fill(44, 100, 190);
    DrawLoop(P, A, R, Pen, Qt::white, 2.8);
    auto State = [&](QPointF C, bool Accept) {
        P.setPen(QPen(Qt::white, Pen));
        P.setBrush(Fill);
        P.drawEllipse(C, R, R);
        if (Accept) {
            P.setBrush(Qt::NoBrush);
            P.drawEllipse(C, R - Pen * 1.8, R - Pen * 1.8);
        }
    };
    State(A, false);
    State(B, true);
    P.setPen(QPen(Qt::white, Pen, Qt::SolidLine, Qt::RoundCap));
    double Head = Pen * 2.8;
    QPointF T = B - QPointF(R + Pen * 0.5, 0);
    P.drawLine(A + QPointF(R + Pen * 0.5, 0), T - QPointF(Head * 0.8, 0));
    QPolygonF Tip;
    Tip << T << T - QPointF(Head, Head * 0.6) << T - QPointF(Head, -Head * 0.6);
    P.setPen(Qt::NoPen);
    P.setBrush(Qt::white);
    P.drawPolygon(Tip);
    return Image;
}

// A file type's icon: a sheet of paper with a folded corner, the program's
// tile on it and the file's ending below, in the type's own colour.
QImage MakeFileIcon(int Size, const QString& Ending, const QColor& Colour) {
    QImage Image(Size, Size, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);
    double S = Size / 128.0;
    double Left = 18 * S, Top = 6 * S, Right = 110 * S, Bottom = 122 * S, Fold = 26 * S;
    QPainterPath Sheet;
    Sheet.moveTo(Left, Top);
    Sheet.lineTo(Right - Fold, Top);
    Sheet.lineTo(Right, Top + Fold);
    Sheet.lineTo(Right, Bottom);
    Sheet.lineTo(Left, Bottom);
    Sheet.closeSubpath();
    P.setPen(QPen(QColor(120, 120, 120), std::max(1.0, 2 * S)));
    P.setBrush(QColor(250, 250, 250));
    P.drawPath(Sheet);
    QPainterPath Corner;
    Corner.moveTo(Right - Fold, Top);
    Corner.lineTo(Right - Fold, Top + Fold);
    Corner.lineTo(Right, Top + Fold);
    Corner.closeSubpath();
    P.setBrush(QColor(215, 215, 215));
    P.drawPath(Corner);
    const QImage Tile = MakeIcon(256).scaled(int(56 * S), int(56 * S), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    P.drawImage(QPointF((Size - Tile.width()) / 2.0, 26 * S), Tile);
    QRectF Band(Left + 6 * S, 88 * S, Right - Left - 12 * S, 26 * S);
    P.setPen(Qt::NoPen);
    P.setBrush(Colour);
    P.drawRoundedRect(Band, 5 * S, 5 * S);
    QFont Font("Liberation Sans");
    Font.setBold(true);
    Font.setPixelSize(std::max(8, int(Band.height() * 0.72)));
    while (Font.pixelSize() > 6 && QFontMetricsF(Font).horizontalAdvance(Ending) > Band.width() - 4 * S)
        Font.setPixelSize(Font.pixelSize() - 1);
    P.setFont(Font);
    P.setPen(Qt::white);
    P.drawText(Band, Qt::AlignCenter, Ending);
    return Image;
}

bool Save(const QImage& Image, const QString& Name) {
    if (Image.save(Name, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(Name));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_splash GRAPHICS_DIR PACKAGING_DIR\n");
        return 2;
    }
    QDir Graphics(QString::fromLocal8Bit(argv[1])), Packaging(QString::fromLocal8Bit(argv[2]));
    bool Ok = Save(MakeSplash(), Graphics.filePath("splash.png"));
    Ok = Save(MakeAbout(), Graphics.filePath("about.png")) && Ok;
    Ok = Save(MakeIcon(128), Graphics.filePath("app_icon.png")) && Ok;
    Ok = Save(MakeIcon(256), Packaging.filePath("vostrel.png")) && Ok;
    Ok = Save(MakeIcon(128), Packaging.filePath("vostrel-128.png")) && Ok;
    Ok = Save(MakeIcon(48), Packaging.filePath("vostrel-48.png")) && Ok;
    struct TFileType {
        const char* Name;
        const char* Ending;
        QColor Colour;
    };
    const TFileType FileTypes[] = {{"machine", "MCH", QColor(36, 90, 180)},
                                   {"automaton-xml", "JFF", QColor(190, 110, 20)},
                                   {"tests", "TESTS", QColor(30, 130, 70)},
                                   {"task", "TASK", QColor(150, 40, 120)}};
    for (int Size : {48, 128}) {
        const QString Folder = QString("mime-icons/%1").arg(Size);
        Ok = Packaging.mkpath(Folder) && Ok;
        for (const TFileType& Type : FileTypes)
            Ok = Save(MakeFileIcon(Size, Type.Ending, Type.Colour),
                      Packaging.filePath(Folder + "/application-x-vostrel-" + Type.Name + ".png")) &&
                 Ok;
    }
    return Ok ? 0 : 1;
}
