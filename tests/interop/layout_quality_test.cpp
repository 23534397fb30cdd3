// How well a laid-out machine reads, measured on the pictures themselves and
// set beside Graphviz's own drawing of the same machines (the DOT export laid
// out by dot): labels touching other labels or states, transitions running
// through a state they do not join, and crossings. Both drawings are read back
// from their SVG as circles (states), sampled strokes (transitions) and text
// boxes (labels), and measured by the same rules.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QRegularExpression>
#include <QTransform>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "interop/dot_writer.h"
#include "interop/picture_export.h"
#include "layout/machine_layout.h"
#include "render/graphic_library.h"
#include "tests/interop/interop_test_support.h"

using namespace interop_test;

// Named, so that its helpers meet no other file's in a unity build.
namespace layout_quality {

// ---- The drawing as read back ------------------------------------------

struct TDisc {
    // Centre and radius are in the picture's coordinates, after every group transform has been
    // applied.
    QPointF Centre;
    // Zero stands for no disc yet, so in GraphvizFigure any real circle is larger than a fresh map
    // entry.
    double Radius = 0;
};

// The common form both drawings are brought to. Measure sees nothing else, so a difference in the
// counts comes from the drawings or from how OurFigure and GraphvizFigure read them.
struct TFigure {
    std::vector<TDisc> States;
    std::vector<std::vector<QPointF>> Strokes;  // transitions and loops, sampled
    // Upright boxes: a turned label is held by the rectangle around it.
    std::vector<QRectF> Labels;
};

struct TCounts {
    int LabelsTouching = 0;  // labels on another label or on a state
    int ThroughStates = 0;   // transitions running through a state they do not join
    int Crossings = 0;       // points where two transitions cross, outside the states
    // Adds one machine's counts to a drawing's running total; the test compares these totals.
    TCounts& operator+=(const TCounts& Other)
    {
        LabelsTouching += Other.LabelsTouching;
        ThroughStates += Other.ThroughStates;
        Crossings += Other.Crossings;
        return *this;
    }
};

double Number(const QStringView Text) { return Text.trimmed().toDouble(); }

// An SVG transform list: matrix, translate, scale and rotate.
QTransform TransformOf(const QString& Text)
{
    // Starts as the identity, which is also the answer for an empty text.
    QTransform Result;
    qsizetype At = 0;
    while (true) {
        const qsizetype Open = Text.indexOf('(', At);
        if (Open < 0) break;
        const qsizetype Close = Text.indexOf(')', Open);
        if (Close < 0) break;
        // The name is what stands between the last closing bracket and this opening one, less a
        // separating comma: in "translate(1,2), scale(3)" the second piece ", scale" becomes
        // "scale".
        const QString Name = Text.mid(At, Open - At).trimmed().remove(',').trimmed();
        QList<double> V;
        for (const QString& Part : Text.mid(Open + 1, Close - Open - 1).split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts))
            V.push_back(Part.toDouble());
        // Stays the identity when the name is none of the four or numbers are lacking, so such a
        // step changes nothing.
        QTransform Step;
        if (Name == "matrix" && V.size() == 6) Step = QTransform(V[0], V[1], V[2], V[3], V[4], V[5]);
        else if (Name == "translate" && !V.empty()) Step.translate(V[0], V.size() > 1 ? V[1] : 0);
        else if (Name == "scale" && !V.empty()) Step.scale(V[0], V.size() > 1 ? V[1] : V[0]);
        else if (Name == "rotate" && !V.empty()) Step.rotate(V[0]);
        // Qt's product applies its left factor first. With "translate(10,0) scale(2)" the point x
        // = 3 is first scaled to 6, then moved to 16.
        Result = Step * Result;  // the leftmost applies last
        At = Close + 1;
    }
    return Result;
}

// A point of the cubic curve from A to D with control points B and C: T = 0 gives A and T = 1
// gives D.
QPointF Bezier(QPointF A, QPointF B, QPointF C, QPointF D, double T)
{
    const double U = 1 - T;
    return U * U * U * A + 3 * U * U * T * B + 3 * U * T * T * C + T * T * T * D;
}

// The points of a path's outline, curves sampled; one list per subpath.
std::vector<std::vector<QPointF>> PathPoints(const QString& D)
{
    std::vector<std::vector<QPointF>> Result;
    QList<QString> Tokens;
    // Numbers need no separator between them: "10-5" splits into 10 and -5, and "1.5.5" into 1.5
    // and .5. An exponent's e stays with its number, since the match began at a digit.
    static const QRegularExpression Token("[A-Za-z]|[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?");
    for (auto It = Token.globalMatch(D); It.hasNext();) Tokens.push_back(It.next().captured());
    qsizetype I = 0;
    QChar Command;
    QPointF Current, Start;
    // Past the last token it gives 0, so a path cut short does not read beyond the list.
    auto Take = [&] { return I < Tokens.size() ? Tokens[I++].toDouble() : 0.0; };
    auto IsNumber = [&] { return I < Tokens.size() && !Tokens[I][0].isLetter(); };
    constexpr int Samples = 12;
    while (I < Tokens.size()) {
        // Without a new letter the previous command holds on: a C followed by twelve numbers is
        // two curves.
        if (Tokens[I][0].isLetter()) Command = Tokens[I++][0];
        const bool Relative = Command.isLower();
        // Fixed before the command's numbers are read, so all the pairs of one relative curve
        // count from the point where that curve starts, not from each other.
        const QPointF Base = Relative ? Current : QPointF();
        switch (Command.toUpper().unicode()) {
        case 'M': {
            const double X = Take(), Y = Take();
            // Start is kept apart from Current because Z must come back to it after any number of
            // lines and curves.
            Current = Start = Base + QPointF(X, Y);
            Result.push_back({Current});
            Command = Relative ? 'l' : 'L';  // further pairs are lines
            break;
        }
        case 'L': {
            const double X = Take(), Y = Take();
            Current = Base + QPointF(X, Y);
            // Opens a list when a line comes before any move, as back() needs one to exist.
            if (Result.empty()) Result.push_back({});
            Result.back().push_back(Current);
            break;
        }
        // Takes a single number. The other coordinate stays, so a relative step adds only the
        // current x here, and only the current y for V.
        case 'H': Current.setX(Take() + (Relative ? Current.x() : 0)); Result.back().push_back(Current); break;
        case 'V': Current.setY(Take() + (Relative ? Current.y() : 0)); Result.back().push_back(Current); break;
        case 'C': {
            QPointF P[3];
            for (QPointF& Q : P) {
                const double X = Take(), Y = Take();
                Q = Base + QPointF(X, Y);
            }
            // Sampling begins at 1 because the curve's start is already the last point of the
            // list; the twelfth sample falls on the curve's end.
            for (int S = 1; S <= Samples; ++S) Result.back().push_back(Bezier(Current, P[0], P[1], P[2], double(S) / Samples));
            // Moved only after the sampling, which still uses Current as the curve's start.
            Current = P[2];
            break;
        }
        case 'Q': {
            QPointF P[2];
            for (QPointF& Q : P) {
                const double X = Take(), Y = Take();
                Q = Base + QPointF(X, Y);
            }
            // Rewrites the quadratic curve as the same cubic, each control point two thirds of the
            // way from an end to the single control. From (0,0) by (3,3) to (6,0) they are (2,2)
            // and (4,2).
            const QPointF C1 = Current + 2.0 / 3 * (P[0] - Current), C2 = P[1] + 2.0 / 3 * (P[0] - P[1]);
            for (int S = 1; S <= Samples; ++S) Result.back().push_back(Bezier(Current, C1, C2, P[1], double(S) / Samples));
            Current = P[1];
            break;
        }
        case 'Z':
            Current = Start;
            // The start is added once more, so the closing side is a segment like the others when
            // distances and crossings are measured.
            if (!Result.empty()) Result.back().push_back(Start);
            break;
        // Steps over one token a turn; the loop would stand still on a number that no case takes.
        default: ++I; break;  // arcs and the like: not drawn by either program
        }
        // Z takes no numbers. Were it left as the running command, a number after it would never
        // be consumed and the loop would not end, so the command is cleared and such numbers are
        // skipped up to the next letter.
        if (Command.toUpper() == 'Z') Command = QChar();
        while (Command.isNull() && IsNumber()) ++I;
    }
    return Result;
}

std::vector<QPointF> PointList(const QString& Text)
{
    std::vector<QPointF> Points;
    const QStringList V = Text.split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts);
    // Takes the numbers in pairs; an odd one at the end is dropped.
    for (qsizetype I = 0; I + 1 < V.size(); I += 2) Points.emplace_back(V[I].toDouble(), V[I + 1].toDouble());
    return Points;
}

// One shape of the SVG with what it inherits from its groups.
struct TShape {
    QString Kind;  // ellipse, path, polyline, line, text
    QString Class;  // the nearest group's class (Graphviz names node, edge)
    QString Title;  // Graphviz's title of that group
    // Worked out from the inherited paint as well as the shape's own; a paint of zero opacity
    // counts as none.
    bool Filled = false, Stroked = false;
    // One list per subpath. An ellipse has a single ring, and a text has none.
    std::vector<std::vector<QPointF>> Points;  // in the picture's coordinates
    // Set for ellipses and circles only.
    TDisc Disc;
    QRectF Box;  // text
};

QRectF TextBox(const QString& Text, QPointF Anchor, const QString& Family, double Size, const QString& AnchorKind,
               const QTransform& M)
{
    // Graphviz's "Times" is measured as the metric-compatible font the build
    // installs, so the figures do not move with the fonts a machine has.
    const QString Name = Family.split(',').front();
    QFont Font(Name == "Times" ? QStringLiteral("Liberation Serif") : Name);
    // Qt wants a whole pixel size above zero, so the size is rounded and kept at 1 or more.
    Font.setPixelSize(std::max(1, static_cast<int>(std::lround(Size))));
    const QFontMetricsF Metrics(Font);
    const double Width = Metrics.horizontalAdvance(Text);
    // The anchor is the text's start, middle or end. With an anchor at 100 and a width of 40 the
    // box begins at 100, 80 or 60.
    double Left = Anchor.x();
    if (AnchorKind == "middle") Left -= Width / 2;
    else if (AnchorKind == "end") Left -= Width;
    // The anchor's y is the baseline, so the box reaches up by the ascent and down by the descent.
    // It is mapped last, since width and ascent are in the text's own units.
    return M.mapRect(QRectF(Left, Anchor.y() - Metrics.ascent(), Width, Metrics.ascent() + Metrics.descent()));
}

// Walks the XML with a stack of inherited settings. An element copies the top entry, applies its
// own attributes and is pushed; its end pops it. Titles and texts are handled apart, and every
// push needs its pop or later shapes would inherit from the wrong group.
std::vector<TShape> ReadShapes(const std::string& Svg)
{
    struct TGroup {
        QTransform M;
        QString Fill, Stroke, Class, Title, Family, Size;
    };
    std::vector<TShape> Shapes;
    // SVG's starting values lie at the bottom: a shape that names no paint is filled black and has
    // no stroke.
    std::vector<TGroup> Stack{{QTransform(), "black", "none", "", "", "sans", "14"}};
    QXmlStreamReader Xml(QByteArray::fromStdString(Svg));
    bool InTitle = false;
    while (!Xml.atEnd()) {
        const auto Token = Xml.readNext();
        if (Token == QXmlStreamReader::EndElement) {
            // A title never pushed an entry, so its end must not pop one.
            if (Xml.name() == u"title") InTitle = false;
            else Stack.pop_back();
            continue;
        }
        if (Token == QXmlStreamReader::Characters && InTitle) {
            // The text may come in several pieces, hence the appending. The top entry belongs to
            // the group around the title, which is where the shapes that follow look for it.
            Stack.back().Title += Xml.text();
            if (Stack.size() > 1) Stack[Stack.size() - 2].Title = Stack.back().Title;
            continue;
        }
        if (Token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes A = Xml.attributes();
        if (Xml.name() == u"title") {
            InTitle = true;
            continue;
        }
        TGroup G = Stack.back();
        // A new group starts untitled. Titles are also written to the entry beneath, so without
        // this a group could take over the title of the one before it.
        G.Title = Xml.name() == u"g" ? QString() : G.Title;
        // The element's own transform applies first, then those of the groups around it.
        if (A.hasAttribute("transform")) G.M = TransformOf(A.value("transform").toString()) * G.M;
        if (A.hasAttribute("fill")) G.Fill = A.value("fill").toString();
        if (A.hasAttribute("stroke")) G.Stroke = A.value("stroke").toString();
        if (A.hasAttribute("class")) G.Class = A.value("class").toString();
        if (A.hasAttribute("font-family")) G.Family = A.value("font-family").toString();
        if (A.hasAttribute("font-size")) G.Size = A.value("font-size").toString();
        // A fully transparent paint shows nothing. This has to follow the reading of fill and
        // stroke, which would otherwise put the colour back.
        if (A.hasAttribute("fill-opacity") && Number(A.value("fill-opacity")) == 0) G.Fill = "none";
        if (A.hasAttribute("stroke-opacity") && Number(A.value("stroke-opacity")) == 0) G.Stroke = "none";
        const QString Name = Xml.name().toString();
        TShape S;
        S.Kind = Name;
        S.Class = G.Class;
        S.Title = Stack.back().Title;
        S.Filled = G.Fill != "none" && !G.Fill.isEmpty();
        S.Stroked = G.Stroke != "none" && !G.Stroke.isEmpty();
        if (Name == "ellipse" || Name == "circle") {
            const double RX = Name == "circle" ? Number(A.value("r")) : Number(A.value("rx"));
            const QPointF C = G.M.map(QPointF(Number(A.value("cx")), Number(A.value("cy"))));
            S.Kind = "ellipse";
            // The root of the determinant is the mean scale of the transform: under scale(2) it is
            // the root of 4, so a radius of 5 becomes 10. An ellipse is taken as a circle of its
            // horizontal radius.
            S.Disc = {C, RX * std::sqrt(std::abs(G.M.determinant()))};
            std::vector<QPointF> Ring;
            // Forty-nine points, the last falling on the first but for rounding, which is how
            // Measure knows a loop.
            for (int K = 0; K <= 48; ++K)
                Ring.push_back(S.Disc.Centre + S.Disc.Radius * QPointF(std::cos(K * M_PI / 24), std::sin(K * M_PI / 24)));
            S.Points.push_back(Ring);
            Shapes.push_back(S);
        } else if (Name == "path" || Name == "polyline" || Name == "line") {
            std::vector<std::vector<QPointF>> Parts;
            if (Name == "path") Parts = PathPoints(A.value("d").toString());
            else if (Name == "polyline") Parts.push_back(PointList(A.value("points").toString()));
            else
                Parts.push_back({QPointF(Number(A.value("x1")), Number(A.value("y1"))),
                                 QPointF(Number(A.value("x2")), Number(A.value("y2")))});
            // Mapping the samples gives the same points as sampling the mapped curve, because the
            // transforms are affine.
            for (auto& Part : Parts)
                for (QPointF& P : Part) P = G.M.map(P);
            S.Points = Parts;
            Shapes.push_back(S);
        } else if (Name == "text") {
            const QPointF Anchor(Number(A.value("x")), Number(A.value("y")));
            const QString AnchorKind = A.value("text-anchor").toString();
            G.Title.clear();
            Stack.push_back(G);
            // Text inside child elements is joined in; by default the reader would treat such a
            // child as an error.
            const QString Text = Xml.readElementText(QXmlStreamReader::IncludeChildElements);
            Stack.pop_back();
            // A blank text has nothing to touch and would only upset the count of labels.
            if (!Text.trimmed().isEmpty()) {
                S.Box = TextBox(Text, Anchor, G.Family, G.Size.toDouble(), AnchorKind, G.M);
                Shapes.push_back(S);
            }
            continue;  // readElementText consumed the end
        }
        // Shapes are pushed as well as groups, since their end elements pop an entry too.
        Stack.push_back(G);
    }
    return Shapes;
}

// Strokes whose two ends come near states: transitions, not the first-state
// arrow or a cross inside a state.
void AddStrokes(TFigure& Figure, const std::vector<std::vector<QPointF>>& Candidates)
{
    // Both this and InsideOne look at Figure.States, so the states must be filled in before
    // AddStrokes is called. The reach of 1.7 radii allows for a gap between a line and its state:
    // with a radius of 20 an end may lie up to 34 from the centre.
    auto NearState = [&](QPointF P) {
        return std::any_of(Figure.States.begin(), Figure.States.end(), [&](const TDisc& D) {
            return QLineF(P, D.Centre).length() < 1.7 * D.Radius;
        });
    };
    // The extra hundredth lets a mark that ends right on the rim still count as inside despite
    // rounding.
    auto InsideOne = [&](const std::vector<QPointF>& Points) {
        return std::any_of(Figure.States.begin(), Figure.States.end(), [&](const TDisc& D) {
            return std::all_of(Points.begin(), Points.end(),
                               [&](QPointF P) { return QLineF(P, D.Centre).length() <= D.Radius * 1.01; });
        });
    };
    for (const auto& Points : Candidates)
        if (Points.size() >= 2 && NearState(Points.front()) && NearState(Points.back()) && !InsideOne(Points))
            Figure.Strokes.push_back(Points);
}

// States are the largest of the filled circles about one centre; an unfilled
// circle about no state is a loop.
TFigure OurFigure(const std::string& Svg)
{
    const std::vector<TShape> Shapes = ReadShapes(Svg);
    TFigure Figure;
    std::vector<TDisc> Filled;
    for (const TShape& S : Shapes)
        if (S.Kind == "ellipse" && S.Filled) Filled.push_back(S.Disc);
    // Largest first, so the outermost circle about a centre becomes the state and the smaller
    // ones, less than one unit from that centre, are dropped.
    std::sort(Filled.begin(), Filled.end(), [](const TDisc& A, const TDisc& B) { return A.Radius > B.Radius; });
    for (const TDisc& D : Filled)
        if (std::none_of(Figure.States.begin(), Figure.States.end(),
                         [&](const TDisc& S) { return QLineF(S.Centre, D.Centre).length() < 1.0; }))
            Figure.States.push_back(D);
    std::vector<std::vector<QPointF>> Candidates;
    for (const TShape& S : Shapes) {
        if (S.Kind == "text") Figure.Labels.push_back(S.Box);
        // Filled outlines are not lines of a transition. A text that gets past this has no points
        // and adds no candidate.
        if (S.Filled || !S.Stroked) continue;
        if (S.Kind == "ellipse") {
            // A circle about a state's centre is that state's outline. Any other is a loop and
            // goes straight into Strokes: its ring begins at its rightmost point, which may be too
            // far from the state for AddStrokes.
            if (std::none_of(Figure.States.begin(), Figure.States.end(),
                             [&](const TDisc& D) { return QLineF(S.Disc.Centre, D.Centre).length() < 1.0; }))
                Figure.Strokes.push_back(S.Points.front());
            continue;
        }
        for (const auto& Part : S.Points) Candidates.push_back(Part);
    }
    // Comes last, when all the states are known.
    AddStrokes(Figure, Candidates);
    return Figure;
}

// Graphviz names its groups: the outer circle of each node is the state,
// the edges' paths the transitions and their texts the labels.
TFigure GraphvizFigure(const std::string& Svg)
{
    const std::vector<TShape> Shapes = ReadShapes(Svg);
    TFigure Figure;
    // Keyed by the node's title, so the circles of one node compete and the largest stays, as with
    // the double ring of an end state.
    std::map<QString, TDisc> Nodes;
    for (const TShape& S : Shapes)
        if (S.Class == "node" && S.Kind == "ellipse" && S.Disc.Radius > Nodes[S.Title].Radius) Nodes[S.Title] = S.Disc;
    // The lookup above makes an entry even when it stores no disc; those still have radius 0 and
    // are left out.
    for (const auto& [Name, Disc] : Nodes)
        if (Disc.Radius > 0) Figure.States.push_back(Disc);
    std::vector<std::vector<QPointF>> Candidates;
    for (const TShape& S : Shapes) {
        // Graphviz titles an edge by its tail and then its head, so this leaves out the edges
        // whose tail's name begins with "start", together with their texts.
        if (S.Class != "edge" || S.Title.startsWith("start")) continue;
        if (S.Kind == "text") Figure.Labels.push_back(S.Box);
        else if (S.Kind == "path")
            for (const auto& Part : S.Points) Candidates.push_back(Part);
    }
    AddStrokes(Figure, Candidates);
    return Figure;
}

// ---- The measures --------------------------------------------------------

double DistanceToSegment(QPointF P, QPointF A, QPointF B)
{
    const QPointF AB = B - A;
    const double L = QPointF::dotProduct(AB, AB);
    // How far along the segment the nearest point lies, held between its ends. For a segment from
    // (0,0) to (10,0), the point (5,3) gives 0.5 and a distance of 3, while (14,3) is held at 1
    // and gives 5. A segment of no length is treated as the point A.
    const double T = L > 0 ? std::clamp(QPointF::dotProduct(P - A, AB) / L, 0.0, 1.0) : 0.0;
    return QLineF(P, A + T * AB).length();
}

bool DiscMeetsBox(const TDisc& D, const QRectF& Box)
{
    // Clamping the centre to the box gives the box's nearest point. A centre inside the box is its
    // own nearest point, at distance 0, so it meets; merely touching the edge does not.
    const double X = std::clamp(D.Centre.x(), Box.left(), Box.right());
    const double Y = std::clamp(D.Centre.y(), Box.top(), Box.bottom());
    return QLineF(D.Centre, QPointF(X, Y)).length() < D.Radius;
}

int NearestState(const TFigure& Figure, QPointF P)
{
    int Best = -1;
    double BestDistance = 0;
    for (std::size_t I = 0; I < Figure.States.size(); ++I) {
        // Measured from the rim rather than the centre, so states of different sizes compare
        // fairly; negative inside a state.
        const double D = QLineF(P, Figure.States[I].Centre).length() - Figure.States[I].Radius;
        if (Best < 0 || D < BestDistance) Best = static_cast<int>(I), BestDistance = D;
    }
    // Still -1 when the figure has no states.
    return Best;
}

bool InsideAnyState(const TFigure& Figure, QPointF P)
{
    return std::any_of(Figure.States.begin(), Figure.States.end(),
                       [&](const TDisc& D) { return QLineF(P, D.Centre).length() < D.Radius; });
}

TCounts Measure(const TFigure& Figure)
{
    TCounts Counts;
    const auto& Labels = Figure.Labels;
    for (std::size_t I = 0; I < Labels.size(); ++I) {
        // A label counts once however many things it touches, so the search stops at the first.
        // Two labels on each other count as two.
        bool Touching = std::any_of(Figure.States.begin(), Figure.States.end(),
                                    [&](const TDisc& D) { return DiscMeetsBox(D, Labels[I]); });
        for (std::size_t J = 0; J < Labels.size() && !Touching; ++J)
            Touching = J != I && Labels[I].intersects(Labels[J]);
        Counts.LabelsTouching += Touching;
    }
    for (const auto& Stroke : Figure.Strokes) {
        // A loop starts and ends at its own state; a line at its two ends.
        const int From = NearestState(Figure, Stroke.front()), To = NearestState(Figure, Stroke.back());
        const bool Loop = QLineF(Stroke.front(), Stroke.back()).length() < 1e-6;
        // A loop's ring may begin nearer to a neighbour than to its own state, so its state is
        // also sought from the middle of the ring. For a line this is -1, which matches no index.
        const int Own = Loop ? NearestState(Figure, [&] {
            QPointF Sum;
            for (QPointF P : Stroke) Sum += P;
            return Sum / double(Stroke.size());
        }()) : -1;
        bool Through = false;
        for (std::size_t S = 0; S < Figure.States.size() && !Through; ++S) {
            if (int(S) == From || int(S) == To || int(S) == Own) continue;
            // A stroke that only grazes the ring is not through it.
            const TDisc& D = Figure.States[S];
            // Goes segment by segment, because a long straight stroke can pass over a state with
            // none of its points inside. At a radius of 20 the stroke must come within 18 of the
            // centre.
            for (std::size_t K = 1; K < Stroke.size() && !Through; ++K)
                Through = DistanceToSegment(D.Centre, Stroke[K - 1], Stroke[K]) < 0.9 * D.Radius;
        }
        // Adds one per stroke, even if it runs through several states.
        Counts.ThroughStates += Through;
    }
    // Each pair of strokes is taken once, B always after A, and a stroke is not tested against
    // itself. Two strokes that cross in two places add two.
    for (std::size_t A = 0; A < Figure.Strokes.size(); ++A)
        for (std::size_t B = A + 1; B < Figure.Strokes.size(); ++B) {
            const auto& P = Figure.Strokes[A];
            const auto& Q = Figure.Strokes[B];
            for (std::size_t I = 1; I < P.size(); ++I)
                for (std::size_t J = 1; J < Q.size(); ++J) {
                    QPointF At;
                    // A bounded intersection lies on both segments, not merely on the lines
                    // through them. Points inside a state are left out, as transitions that share
                    // a state come together there.
                    if (QLineF(P[I - 1], P[I]).intersects(QLineF(Q[J - 1], Q[J]), &At) == QLineF::BoundedIntersection &&
                        !InsideAnyState(Figure, At))
                        ++Counts.Crossings;
                }
        }
    return Counts;
}

// ---- The machines and their drawings -------------------------------------

// A complete machine of 5 to 18 states over "ab" or "abc", every symbol of
// every state to a random state, a transition per target.
std::unique_ptr<TMachine> RandomMachine(std::mt19937& Random, const TPictureSource* Library)
{
    // The remainder is 0 to 13, so N is 5 to 18. The generator's plain output is used, which the
    // standard fixes, so one seed gives the same machines with any library.
    const int N = 5 + static_cast<int>(Random() % 14);
    const std::string Alphabet = Random() % 2 ? "ab" : "abc";
    auto Machine = std::make_unique<TMachine>(TSymbolSet::FromText(Alphabet), Library);
    // The positions are only a row to start from; the layout replaces them.
    for (int I = 0; I < N; ++I) AddState(*Machine, I * 100, 0, Random() % 3 == 0 ? skAccept : skNormal);
    for (int I = 0; I < N; ++I) {
        // Symbols with the same target share a transition: a to 2, b to 2 and c to 4 give "ab" and
        // "c". The test's counts of strokes and labels rest on this grouping.
        std::map<int, std::string> ByTarget;
        for (char C : Alphabet) ByTarget[static_cast<int>(Random() % N)] += C;
        for (const auto& [Target, Symbols] : ByTarget)
            AddTransition(*Machine, Machine->States[I].get(), Machine->States[Target].get(), Symbols);
    }
    return Machine;
}

std::string GraphvizSvg(const TMachine& Machine, const char* Splines)
{
    // Made on the first call and kept for the whole run, so the thirty machines share one context.
    static GVC_t* Context = gvContext();
    const std::string Dot = MachineToDot(Machine, false);
    Agraph_t* Graph = agmemread(Dot.c_str());
    // An empty result means failure, here as well as when the layout or the rendering fails.
    if (!Graph) return {};
    // Sets the graph's own value and declares the attribute first if the DOT text did not; it must
    // be done before the layout, which reads it.
    agsafeset(Graph, const_cast<char*>("splines"), const_cast<char*>(Splines), const_cast<char*>(""));
    std::string Svg;
    if (gvLayout(Context, Graph, "dot") == 0) {
        char* Data = nullptr;
        unsigned int Length = 0;
        // The bytes are copied into Svg before Graphviz's buffer is released.
        if (gvRenderData(Context, Graph, "svg", &Data, &Length) == 0) Svg.assign(Data, Length);
        gvFreeRenderData(Data);
        // The layout hangs on the graph, so it is freed before the graph is closed.
        gvFreeLayout(Context, Graph);
    }
    agclose(Graph);
    return Svg;
}

class LayoutQuality : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so nothing is measured without the
    // graphics.
    void SetUp() override { ASSERT_TRUE(Library.LoadFromFile("graphics/common.glc")); }

    std::string Picture(const TMachine& Machine, int Look)
    {
        TPictureOptions Options;
        Options.Format = TPictureFormat::Svg;
        Options.Look = Look;
        std::string Bytes, Error;
        // Not fatal: a failed export is reported with its reason and the test goes on with the
        // bytes there are.
        EXPECT_TRUE(ExportMachinePicture(Machine, Library, Options, Bytes, Error)) << Error;
        return Bytes;
    }

    TGraphicLibrary Library{nullptr, std::string(VOSTREL_RUNTIME_DIR) + "/"};
};

std::string Row(const char* Name, const TCounts& C)
{
    char Line[160];
    // The column widths match the heading the test puts above the rows.
    std::snprintf(Line, sizeof Line, "%-26s %8d %8d %9d\n", Name, C.LabelsTouching, C.ThroughStates, C.Crossings);
    return Line;
}

// The set the figures are taken on. VOSTREL_LAYOUT_PICTURES names a folder
// to keep every drawing in, to look at.
TEST_F(LayoutQuality, ThirtyRandomMachinesReadAtLeastAsWellAsGraphvizStraightLines)
{
    // Null when the variable is unset, and then no drawing is written.
    const char* Keep = std::getenv("VOSTREL_LAYOUT_PICTURES");
    // The fixed seed gives the same thirty machines on every run, so the totals can be compared
    // between runs.
    std::mt19937 Random(20240533);
    TCounts Modern, Straight, Splines;
    std::string PerMachine;
    for (int K = 0; K < 30; ++K) {
        auto Machine = RandomMachine(Random, &Library);
        // Must come before the pictures are taken, as it moves the states off their starting row.
        ASSERT_EQ(LayOutMachine(*Machine, TLayoutEngine::Automatic).Outcome, TLayoutOutcome::Done);
        const std::string Ours = Picture(*Machine, 1), Line = GraphvizSvg(*Machine, "line"),
                          Curved = GraphvizSvg(*Machine, "true");
        ASSERT_FALSE(Line.empty());
        const TFigure OurDrawing = OurFigure(Ours), LineDrawing = GraphvizFigure(Line);
        // Every state, transition and label was found in both drawings.
        ASSERT_EQ(OurDrawing.States.size(), Machine->States.size()) << K;
        ASSERT_EQ(LineDrawing.States.size(), Machine->States.size()) << K;
        ASSERT_EQ(OurDrawing.Strokes.size(), Machine->Transitions.size()) << K;
        ASSERT_EQ(LineDrawing.Strokes.size(), Machine->Transitions.size()) << K;
        ASSERT_EQ(OurDrawing.Labels.size(), Machine->Transitions.size()) << K;
        ASSERT_EQ(LineDrawing.Labels.size(), Machine->Transitions.size()) << K;
        const TCounts O = Measure(OurDrawing), L = Measure(LineDrawing), S = Measure(GraphvizFigure(Curved));
        Modern += O, Straight += L, Splines += S;
        char Line1[160];
        std::snprintf(Line1, sizeof Line1, "%2d: %2zu states  ours %d/%d/%d  straight %d/%d/%d  splines %d/%d/%d\n", K,
                      Machine->States.size(), O.LabelsTouching, O.ThroughStates, O.Crossings, L.LabelsTouching,
                      L.ThroughStates, L.Crossings, S.LabelsTouching, S.ThroughStates, S.Crossings);
        PerMachine += Line1;
        if (Keep) {
            const std::string Stem = std::string(Keep) + "/" + std::to_string(K);
            std::ofstream(Stem + "-modern.svg", std::ios::binary) << Ours;
            // The other look is drawn only for the folder and is not measured.
            std::ofstream(Stem + "-classic.svg", std::ios::binary) << Picture(*Machine, 0);
            std::ofstream(Stem + "-dot-line.svg", std::ios::binary) << Line;
            std::ofstream(Stem + "-dot-splines.svg", std::ios::binary) << Curved;
        }
    }
    const std::string Table = "                           labels  through crossings\n" + Row("Vostrel (Modern)", Modern) +
                              Row("Graphviz dot, straight", Straight) + Row("Graphviz dot, splines", Splines);
    // Printed on success too, so the figures can be followed while the limits still hold.
    std::printf("%s%s", PerMachine.c_str(), Table.c_str());
    // The limits apply to the sums over all thirty machines; a single machine may come out worse
    // than Graphviz's drawing.
    EXPECT_LE(Modern.LabelsTouching, Straight.LabelsTouching) << Table;
    EXPECT_LE(Modern.ThroughStates, Straight.ThroughStates) << Table;
    // Up to a fifth more crossings is accepted: against 100 in the straight drawing, 120 passes
    // and 121 fails.
    EXPECT_LE(Modern.Crossings, 1.2 * Straight.Crossings) << Table;
    // Labels and lines as clear as Graphviz's routed drawing leaves them.
    EXPECT_LE(Modern.LabelsTouching, Splines.LabelsTouching) << Table;
    // The crossings of the routed drawing appear in the table but set no limit.
    EXPECT_LE(Modern.ThroughStates, Splines.ThroughStates) << Table;
}

}  // namespace layout_quality
