// Pictures of the machine drawing: cropped to the drawing with the margin at
// every scale, white or transparent, nothing of the selection, the caller's
// machine untouched; SVG well-formed and drawing the states; PDF a document.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "interop/picture_export.h"
#include "model/machine_records.h"
#include "model/selection.h"
#include "render/graphic_library.h"
#include "render/theme.h"
#include "tests/interop/interop_test_support.h"

using namespace interop_test;

namespace {

// Shared fixture: each test gets a freshly loaded library and sample machine, turns them into
// bytes through Export, and reads PNG results back through Decode. Machine is built with a pointer
// to Library, so Library is declared first and therefore destroyed last.
class PictureExport : public testing::Test {
protected:
    // The assertions are fatal on purpose: when either load fails, the test body doesn't run, so
    // no test dereferences a null Machine.
    void SetUp() override {
        ASSERT_TRUE(Library.LoadFromFile("graphics/common.glc"));
        Machine = LoadSample(&Library);
        ASSERT_TRUE(Machine);
    }

    // A failed export is reported with its error text but doesn't stop the test, which goes on
    // with whatever is in Bytes. Options is a copy, so callers can change and reuse their own.
    std::string Export(const TMachine& M, TPictureOptions Options) {
        std::string Bytes, Error;
        EXPECT_TRUE(ExportMachinePicture(M, Library, Options, Bytes, Error)) << Error;
        return Bytes;
    }

    // Converting to one pixel format lets pictures be compared with == and read for alpha,
    // whatever format the PNG reader chose.
    static QImage Decode(const std::string& Bytes) {
        return QImage::fromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()), "PNG")
            .convertToFormat(QImage::Format_ARGB32);
    }

    TGraphicLibrary Library{nullptr, std::string(VOSTREL_RUNTIME_DIR) + "/"};
    std::unique_ptr<TMachine> Machine;
};

// The smallest rectangle of pixels that differ from the corner pixel.
QRect Drawn(const QImage& Picture) {
    // The corner must be free of ink, because its colour stands for the whole background, be it
    // white, transparent or a look's own.
    const QRgb Background = Picture.pixel(0, 0);
    // The limits start inside out, so the first differing pixel sets all four. If none differs,
    // the right edge stays at -1, left of the left edge, and the rectangle is invalid; the empty
    // machine's test relies on that.
    int L = Picture.width(), T = Picture.height(), R = -1, B = -1;
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            if (Picture.pixel(X, Y) != Background) {
                L = std::min(L, X), R = std::max(R, X);
                T = std::min(T, Y), B = std::max(B, Y);
            }
    // A QRect made from two points includes both, so right() and bottom() are the last inked
    // column and row.
    return QRect(QPoint(L, T), QPoint(R, B));
}

}  // namespace

TEST_F(PictureExport, PngIsCroppedToTheDrawingWithTheMarginAtEveryScale) {
    const QRect Area = PictureBounds(*Machine, false);
    for (int Scale : {1, 2, 4}) {
        SCOPED_TRACE(Scale);
        const QImage Picture = Decode(Export(*Machine, {TPictureFormat::Png, Scale, false, false}));
        // Fatal, since the pixel reads below depend on this size.
        ASSERT_EQ(Picture.size(), Area.size() * Scale);
        EXPECT_EQ(Picture.pixel(0, 0), qRgb(255, 255, 255));
        // The bounds hold everything drawn, and not much more: each side of
        // the drawing lies within a few units of the margin.
        const QRect Ink = Drawn(Picture);
        // Both are in pixels and grow with the scale: at scale 2 the slack is 8 pixels, so ink
        // must begin between Near - 8 and Near + 8.
        const int Near = PictureMargin * Scale, Slack = 4 * Scale;
        EXPECT_GE(Ink.left(), Near - Slack);
        EXPECT_LE(Ink.left(), Near + Slack);
        EXPECT_GE(Ink.top(), Near - Slack);
        EXPECT_LE(Ink.top(), Near + Slack);
        // The last column is width - 1, so the right and bottom limits mirror the left and top
        // ones from there.
        EXPECT_LE(Ink.right(), Picture.width() - 1 - Near + Slack);
        EXPECT_GE(Ink.right(), Picture.width() - 1 - Near - Slack);
        EXPECT_LE(Ink.bottom(), Picture.height() - 1 - Near + Slack);
        EXPECT_GE(Ink.bottom(), Picture.height() - 1 - Near - Slack);
        // A state's outline is dark ink where the state stands.
        const TState& First = *Machine->States.front();
        // Machine units become pixels by subtracting the area's corner, then scaling: a state at X
        // 100 in an area starting at 60 lands on pixel 80 at scale 2.
        const QPoint Centre((First.X - Area.left()) * Scale, (First.Y - Area.top()) * Scale);
        bool Dark = false;
        // Walks right from the centre for up to 21 units, far enough to cross the outline, and
        // stops at the first dark pixel.
        for (int D = 0; D < 21 * Scale && !Dark; ++D) Dark = qGray(Picture.pixel(Centre + QPoint(D, 0))) < 100;
        EXPECT_TRUE(Dark);
    }
}

TEST_F(PictureExport, TransparentBackgroundKeepsTheDrawing) {
    const QImage Picture = Decode(Export(*Machine, {TPictureFormat::Png, 1, true, false}));
    EXPECT_EQ(qAlpha(Picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(Picture.pixel(Picture.width() - 1, Picture.height() - 1)), 0);
    const QImage White = Decode(Export(*Machine, {TPictureFormat::Png, 1, false, false}));
    // Each picture is measured against its own corner, so equal rectangles mean the ink covers the
    // same extent on either background.
    EXPECT_EQ(Drawn(Picture), Drawn(White));
}

// The selection lives beside the machine; the picture never sees it, and
// making one changes nothing of the machine.
TEST_F(PictureExport, SelectionIsNotDrawnAndTheMachineIsUntouched) {
    const std::string Plain = Export(*Machine, {TPictureFormat::Png, 2, false, false});
    TSelection Selection;
    Selection.SelectState(Machine->States[1].get());
    Selection.Transition = Machine->Transitions[0];
    // Taken after the selection is made and before the export, so the comparison at the end covers
    // both the machine and its selection.
    const std::string Bytes = SerializeMachine(*Machine, &Selection);
    const std::string WithSelection = Export(*Machine, {TPictureFormat::Png, 2, false, false});
    EXPECT_TRUE(Decode(Plain) == Decode(WithSelection));
    EXPECT_EQ(SerializeMachine(*Machine, &Selection), Bytes);
}

TEST_F(PictureExport, SvgIsWellFormedAndDrawsTheStates) {
    const std::string Svg = Export(*Machine, {TPictureFormat::Svg, 1, false, false});
    QXmlStreamReader Xml(QByteArray::fromStdString(Svg));
    int Paths = 0;
    // atEnd() also turns true on a parse error, so malformed XML ends the loop and hasError() must
    // be checked after it.
    while (!Xml.atEnd())
        if (Xml.readNext() == QXmlStreamReader::StartElement && Xml.name() == QLatin1String("path")) ++Paths;
    EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
    // A lower bound only, as parts other than states may be paths too.
    EXPECT_GE(Paths, static_cast<int>(Machine->States.size()));
    EXPECT_NE(Svg.find("#2c3e50"), std::string::npos);  // the states' ink

    QSvgRenderer Renderer(QByteArray::fromStdString(Svg));
    ASSERT_TRUE(Renderer.isValid());
    const QRect Area = PictureBounds(*Machine, false);
    EXPECT_EQ(Renderer.defaultSize(), Area.size());
    QImage Picture(Area.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before anything is painted on it.
    Picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter Canvas(&Picture);
        Renderer.render(&Canvas);
    }
    for (const auto& State : Machine->States) {
        const QPoint Centre(State->X - Area.left(), State->Y - Area.top());
        // The outline: ink, or amber on a state some symbol leads nowhere from.
        bool Outline = false;
        for (int D = 0; D < 21 && !Outline; ++D) {
            const QRgb Pixel = Picture.pixel(Centre + QPoint(D, 0));
            // The ink #2c3e50 has a gray of 58 and white has 255, so 200 separates drawing from
            // background while leaving room for the lighter amber. Full alpha rules out pixels the
            // SVG didn't cover.
            Outline = qAlpha(Pixel) == 255 && qGray(Pixel) < 200;
        }
        EXPECT_TRUE(Outline) << "state at " << State->X << ", " << State->Y;
    }
}

// A symbol below 32 (a machine from a file: the editor takes none) is drawn
// as the other formats spell it, "\x01", so each look's SVG is well-formed XML.
TEST_F(PictureExport, ControlSymbolsAreSpeltSoThePictureIsWellFormed) {
    // The literal is split before "a" because \x7F followed by an a would be read as one longer
    // hex escape. The six symbols are the five control codes and the letter.
    const std::string Symbols("\x01\x02\x03\x1F\x7F" "a", 6);
    auto Controls = OneLabel(Symbols, Symbols);
    const TTransition& Label = *Controls->Transitions[0];
    // Symbols come out in code order, so "a" (0x61) precedes 0x7F although it was given last.
    EXPECT_EQ(Label.LabelText(Controls->Alphabet, false), "\\x01\\x02\\x03\\x1Fa\\x7F");
    // The compact form joins the run 1 to 3 with an en dash, three bytes in UTF-8; the symbols
    // without neighbours stay single.
    EXPECT_EQ(Label.LabelText(Controls->Alphabet, true), "\\x01\xE2\x80\x93\\x03\\x1Fa\\x7F");
    for (int Look : {0, 1, 2})
        for (bool Compact : {false, true}) {
            // Numbers the six combinations 0 to 5; look 1 in compact form is 3.
            SCOPED_TRACE(Look * 2 + Compact);
            TPictureOptions Options{TPictureFormat::Svg, 1, false, Compact};
            Options.Look = Look;
            const std::string Svg = Export(*Controls, Options);
            QXmlStreamReader Xml(QByteArray::fromStdString(Svg));
            while (!Xml.atEnd()) Xml.readNext();
            EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
            // The cast matters where char is signed: a UTF-8 byte such as 0xE2 would be -30 there
            // and count as a control character.
            EXPECT_EQ(std::count_if(Svg.begin(), Svg.end(),
                                    [](char C) { return static_cast<unsigned char>(C) < 0x20 && C != '\n'; }),
                      0);
            // The escaped symbol can be searched for only where the label is written as text,
            // which is expected of looks 1 and 2.
            if (Look != 0) EXPECT_NE(Svg.find("\\x1F"), std::string::npos);
            for (TPictureFormat Format : {TPictureFormat::Png, TPictureFormat::Pdf}) {
                Options.Format = Format;
                EXPECT_FALSE(Export(*Controls, Options).empty());
            }
        }
}

TEST_F(PictureExport, PdfIsADocument) {
    const std::string Pdf = Export(*Machine, {TPictureFormat::Pdf, 1, false, false});
    EXPECT_EQ(Pdf.substr(0, 5), "%PDF-");
    // The search starts 16 bytes from the end, so the marker must close the document. For a
    // shorter string the subtraction wraps to a huge position, nothing is found and the check
    // fails.
    EXPECT_NE(Pdf.find("%%EOF", Pdf.size() - 16), std::string::npos);
}

TEST_F(PictureExport, RefusesWhatCannotBeAPicture) {
    // Two states on the diagonal, at (X1, X1) and (X2, X2), so their distance sets both width and
    // height: 0 and 19,000 make at least 361 million pixels at scale 1.
    struct TCase {
        int X1, X2;
        TPictureOptions Options;
    };
    const TCase Cases[] = {
        {0, 1'000'000, {TPictureFormat::Png, 1, false, false}},      // too wide
        {0, 19'000, {TPictureFormat::Png, 1, false, false}},         // too many pixels
        {40'000'000, 40'000'100, {TPictureFormat::Svg, 1, false, false}},  // too far out
        {0, 100, {TPictureFormat::Png, 3, false, false}},            // no such scale
    };
    for (const TCase& Case : Cases) {
        TMachine Far(TSymbolSet::FromText("a"), &Library);
        AddState(Far, Case.X1, Case.X1);
        AddState(Far, Case.X2, Case.X2);
        // The old content shows that a refused export clears the caller's buffer instead of
        // leaving it as it was.
        std::string Bytes = "old", Error;
        EXPECT_FALSE(ExportMachinePicture(Far, Library, Case.Options, Bytes, Error)) << Case.X2;
        EXPECT_TRUE(Bytes.empty());
        EXPECT_FALSE(Error.empty());
    }
}

TEST_F(PictureExport, EmptyMachineIsABlankPicture) {
    TMachine Empty(TSymbolSet::FromText("a"), &Library);
    const QImage Picture = Decode(Export(Empty, {TPictureFormat::Png, 2, false, false}));
    // With nothing drawn only the margins remain: two per direction, times scale 2, gives four.
    EXPECT_EQ(Picture.size(), QSize(4 * PictureMargin, 4 * PictureMargin));
    EXPECT_FALSE(Drawn(Picture).isValid());
}

// Pictures show what the screen shows: each look with its background, and
// the state numbers when they are on. SVG stays a drawing of paths and text
// in the vector looks.
TEST_F(PictureExport, PicturesDrawTheLookAndTheStateNumbers) {
    std::vector<QImage> Looks;
    for (int Look : {0, 1, 2}) {
        SCOPED_TRACE(Look);
        TPictureOptions Options{TPictureFormat::Png, 1, false, false};
        Options.Look = Look;
        const QImage Plain = Decode(Export(*Machine, Options));
        const QColor Background = ThemeOf(LookFromNumber(Look)).Background;
        // QColor built from a QRgb ignores alpha, so this compares the colour alone.
        EXPECT_EQ(QColor(Plain.pixel(0, 0)), Background);
        // Every look's drawing lies inside the picture, clear of its edges.
        const QRect Ink = Drawn(Plain);
        EXPECT_GE(Ink.left(), PictureMargin / 2);
        EXPECT_GE(Ink.top(), PictureMargin / 2);
        EXPECT_LE(Ink.right(), Plain.width() - 1 - PictureMargin / 2);
        EXPECT_LE(Ink.bottom(), Plain.height() - 1 - PictureMargin / 2);
        Options.StateNumbers = true;
        // Only StateNumbers differs between the two exports, so any difference in pixels comes
        // from the numbers.
        EXPECT_FALSE(Decode(Export(*Machine, Options)) == Plain);
        Looks.push_back(Plain);

        Options.Format = TPictureFormat::Svg;
        const std::string Svg = Export(*Machine, Options);
        if (Look != 0) {
            // Looks 1 and 2 must embed no raster image, and the first state's number must appear
            // as text; StateNumbers is still on from above.
            EXPECT_EQ(Svg.find("<image"), std::string::npos);
            EXPECT_NE(Svg.find(">q0<"), std::string::npos);
        }
    }
    EXPECT_FALSE(Looks[0] == Looks[1]);
    EXPECT_FALSE(Looks[1] == Looks[2]);
}

// A second renderer besides Qt's reads every look's SVG, at the picture's
// size, on the look's background, with each state drawn where it stands.
TEST_F(PictureExport, SvgOfEveryLookRendersInASecondRenderer) {
    if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                      ("vostrel-rsvg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    for (int Look : {0, 1, 2}) {
        SCOPED_TRACE(Look);
        TPictureOptions Options{TPictureFormat::Svg, 1, false, false};
        Options.Look = Look;
        Options.StateNumbers = true;
        const std::string In = (Dir / "in.svg").string(), Out = (Dir / "out.png").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the converter opens it.
        std::ofstream(In, std::ios::binary) << Export(*Machine, Options);
        // Removes the previous look's output, so it can't be taken for this one's.
        std::filesystem::remove(Out);
        ASSERT_EQ(std::system(("rsvg-convert -o '" + Out + "' '" + In + "' 2>/dev/null").c_str()), 0);
        std::ifstream Read(Out, std::ios::binary);
        const QImage Picture = Decode(std::string(std::istreambuf_iterator<char>(Read), {}));
        // The look is passed because the bounds can depend on it.
        const QRect Area = PictureBounds(*Machine, false, Look);
        ASSERT_EQ(Picture.size(), Area.size());
        const QColor Background = ThemeOf(LookFromNumber(Look)).Background;
        EXPECT_EQ(QColor(Picture.pixel(0, 0)), Background);
        for (const auto& State : Machine->States) {
            const QPoint Centre(State->X - Area.left(), State->Y - Area.top());
            bool Outline = false;
            for (int D = 0; D < 26 && !Outline; ++D) {
                const QColor Pixel(Picture.pixel(Centre + QPoint(D, 0)));
                // Distance from the background is measured in either direction, so light outlines
                // on a dark look count as well: on a background of lightness 30, a pixel needs
                // more than 90.
                Outline = std::abs(Pixel.lightness() - Background.lightness()) > 60;
            }
            EXPECT_TRUE(Outline) << "state at " << State->X << ", " << State->Y;
        }
    }
    std::filesystem::remove_all(Dir);
}
