// The graphic library: configuration format, frame cutting, the item table
// and its messages, and the program's own graphics configuration.
#include "render/graphic_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include "base/translation.h"

namespace {

// A program directory in a temporary folder, with pictures in "pics/" and an
// optional translation.
class GraphicLibraryTest : public testing::Test {
protected:
    // Members are initialised in order of declaration, and Root is built from Dir, so Dir must
    // stay first.
    QTemporaryDir Dir;
    std::string Root = Dir.path().toStdString() + "/";
    // Caption and text of each reported message, in order of arrival; a test that expects silence
    // checks that this is empty.
    std::vector<std::pair<std::string, std::string>> Errors;

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test writes below an
        // unusable root.
        ASSERT_TRUE(Dir.isValid());
        std::filesystem::create_directories(Root + "pics");
    }

    void WriteFile(const std::string& Name, const std::string& Bytes) {
        // Binary mode stops the platform from translating line ends, so the library reads exactly
        // the bytes the test gave.
        std::ofstream Out(Root + Name, std::ios::binary);
        Out << Bytes;
    }

    // A picture whose column x has red = x and green = row, fully opaque.
    void WritePicture(const std::string& Name, int Width, int Height) {
        // Red and green hold the coordinates, so a pixel found in a cut frame tells which column
        // and row it came from. This works up to 255; the widest picture used here is 120.
        QImage Picture(Width, Height, QImage::Format_ARGB32);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) Picture.setPixel(x, y, qRgba(x, y, 7, 255));
        ASSERT_TRUE(Picture.save(QString::fromStdString(Root + "pics/" + Name), "PNG"));
    }

    static std::string Item(const std::string& Name, const std::string& File, int Width, int Height,
                            const std::string& Type = "png") {
        // The origin is the same for all items built here; CutsFramesSideBySide and the arrow test
        // rely on 3 and 4.
        return " item:\n  name: " + Name + "\n  type: " + Type + "\n  filename: " + File +
               "\n  width: " + std::to_string(Width) + "\n  height: " + std::to_string(Height) +
               "\n  originx: 3\n  originy: 4\n";
    }

    std::unique_ptr<TGraphicLibrary> Library(const TApplicationTranslation* Translation = nullptr) {
        // The report captures the fixture, so the library must not be used after the test ends.
        // The library is returned unloaded, with a table size of 0.
        return std::make_unique<TGraphicLibrary>(Translation, Root, [this](const std::string& C, const std::string& T) {
            Errors.emplace_back(C, T);
        });
    }

    // Loads Config written as "test.glc".
    std::unique_ptr<TGraphicLibrary> Load(const std::string& Config, bool Expected) {
        WriteFile("test.glc", Config);
        auto Result = Library();
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. The configuration is printed to identify the failing case.
        EXPECT_EQ(Result->LoadFromFile("test.glc"), Expected) << Config;
        return Result;
    }
};

// Indent counts leading blanks and stops at a tab, yet the tab is still trimmed from the key: one
// blank, a tab and "item: x" give indent 1 and key "item". The first colon splits the line, so
// "a:b" survives as a value, and a line without a colon is all key.
TEST(GraphicConfigTest, ParseLineTrimsKeyAndValueAndCountsOnlyBlanks) {
    struct TCase {
        std::string Line;
        int Indent;
        std::string Key, Value;
    } Cases[] = {
        {"  name:State", 2, "name", "State"},
        {"  name :   State  \t", 2, "name", "State"},
        {"\titem:", 0, "item", ""},
        {" \titem: x", 1, "item", "x"},
        {"path: a:b", 0, "path", "a:b"},
        {"   items", 3, "items", ""},
        {"", 0, "", ""},
        {"    ", 4, "", ""},
    };
    for (const auto& C : Cases) {
        TGraphicLibraryCFLine Line = ParseLine(C.Line);
        EXPECT_EQ(Line.Indent, C.Indent) << C.Line;
        EXPECT_EQ(Line.Key, C.Key) << C.Line;
        EXPECT_EQ(Line.Value, C.Value) << C.Line;
    }
}

TEST(GraphicConfigTest, NumbersThatAreNoIntegersReadAsZero) {
    // The whole text must be one integer, with no partial reading: "1.5" gives 0, not 1. "4O" ends
    // in a letter, a second sign is refused, and 2147483648 is one more than a 32-bit int holds.
    std::map<std::string, int> Cases = {{"40", 40},       {"-7", -7}, {"+5", 5},   {"4O", 0},   {"", 0},
                                        {"2147483648", 0}, {"1.5", 0}, {"0x10", 0}, {"+-3", 0}, {"++3", 0}};
    for (const auto& [Text, Number] : Cases) EXPECT_EQ(ParseConfigNumber(Text), Number) << Text;
}

TEST(GraphicConfigTest, ReportsTheFirstLineOfNoAcceptedForm) {
    const std::string Head = "path: pics\nitems:\n item:\n";
    struct TCase {
        std::string Bytes;
        std::uint32_t BadLine;
    } Cases[] = {
        {Head + "  name: a\n  type: png\n", 0},
        {Head + "  Name: a\n", 4},             // keys are case-sensitive
        {"path: pics\nitems:\n\titem:\n", 3},  // a tab is no indentation
        {"path: pics\nitems:\n  name: a\n", 3},
        {Head + "\n  name: a\n", 4},  // empty line
        {Head + "   \n", 4},          // line of blanks
        {Head + "  colour: red\n", 4},
        {Head + "   name: a\n", 4},
        {" item:\n", 1},  // item before items
        {" path: pics\n", 1},
        {"items:\n item:\nitems:\n  name: a\n", 4},  // a new items line closes the item
        {"path: pics\r\nitems:\r item:\n\n", 4},    // CR LF, CR and LF all end lines
        {"", 0},
        {"items:\n item:\n  name: a", 0},  // no line end after the last line
    };
    for (const auto& C : Cases) {
        // A fresh configuration for each case keeps the path and items of one out of the next. In
        // the mixed line-end case CR LF counts as a single end, which makes the empty line number
        // 4 rather than 5.
        TGraphicLibraryConfig Config;
        EXPECT_EQ(ParseGraphicConfig(C.Bytes, Config), C.BadLine) << C.Bytes;
    }
}

TEST(GraphicConfigTest, LaterValuesWinAndEveryFieldIsRead) {
    TGraphicLibraryConfig Config;
    ASSERT_EQ(ParseGraphicConfig("path: a\nitems:\n item:\n  name: x\n  name: y\n  type: bmp\n  filename: f.bmp\n"
                                 "  width: 1\n  height: 2\n  originx: 3\n  originy: -4\npath: b/\n",
                                 Config),
              0u);
    // The path line after the item replaces the first one, and its slash is kept as written.
    EXPECT_EQ(Config.Path, "b/");
    // A repeated name overwrites the field of the open item; it does not begin a second item.
    ASSERT_EQ(Config.Items.size(), 1u);
    const auto& Item = Config.Items[0];
    EXPECT_EQ(Item.Name, "y");
    EXPECT_EQ(Item.Type, "bmp");
    EXPECT_EQ(Item.FileName, "f.bmp");
    // The four numbers differ, so two fields swapped by the parser would show up here.
    EXPECT_EQ(Item.Width, 1);
    EXPECT_EQ(Item.Height, 2);
    EXPECT_EQ(Item.OriginX, 3);
    EXPECT_EQ(Item.OriginY, -4);
}

// The number of frames is the picture width divided by the frame width, rounded up: 100 / 40 gives
// 3 and 41 / 40 gives 2. A picture no wider than one frame is kept as it is, so 30 stays 30.
TEST_F(GraphicLibraryTest, CutsFramesSideBySide) {
    struct TCase {
        int PictureWidth, FrameWidth, Frames, LastFrameWidth;
    } Cases[] = {{120, 40, 3, 40}, {100, 40, 3, 40}, {30, 40, 1, 30}, {40, 40, 1, 40}, {41, 40, 2, 40}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.PictureWidth);
        WritePicture("strip.png", C.PictureWidth, 10);
        // The frame height of 12 exceeds the picture's 10 rows on purpose, to show how rows beyond
        // the picture are filled.
        auto Lib = Load("path: pics\nitems:\n" + Item("Strip", "strip.png", C.FrameWidth, 12), true);
        const TGraphicItem* Strip = Lib->GetItem("Strip");
        ASSERT_NE(Strip, nullptr);
        ASSERT_EQ(Strip->FrameCount(), C.Frames);
        const TPicture* Last = Strip->GetFrame(C.Frames - 1);
        ASSERT_NE(Last, nullptr);
        // A last frame that the picture fills only in part still has the full width: of the
        // 100-pixel strip, frame 2 holds 20 picture columns and 20 transparent ones.
        EXPECT_EQ(Last->width(), C.LastFrameWidth);
        EXPECT_EQ(Last->height(), C.Frames == 1 ? 10 : 12);  // one frame keeps the picture's size
        // An index one past the end yields null, not a repeat of the last frame.
        EXPECT_EQ(Strip->GetFrame(C.Frames), nullptr);
        for (int i = 0; i < C.Frames; ++i) {
            const TPicture* Frame = Strip->GetFrame(i);
            for (int x = 0; x < Frame->width(); ++x) {
                // Maps a frame column back to the picture. In the 41-pixel strip, frame 1 has x 0
                // at column 40, which is real, and x 1 at column 41, which lies outside and must
                // be fully transparent.
                const int Column = i * C.FrameWidth + x;
                const QRgb Expected = Column < C.PictureWidth ? qRgba(Column, 9, 7, 255) : 0;
                ASSERT_EQ(Frame->pixel(x, 9), Expected) << "frame " << i << " x " << x;
                if (Frame->height() > 10) {
                    ASSERT_EQ(Frame->pixel(x, 11), 0u);  // below the picture
                }
            }
        }
        int OX = 0, OY = 0;
        Strip->GetOrigin(OX, OY);
        EXPECT_EQ(std::make_pair(OX, OY), std::make_pair(3, 4));
    }
}

// Loading stops at the first item that fails, keeps those before it and returns false without a
// message. Each bad item therefore stands between one that must be found and one that must not.
TEST_F(GraphicLibraryTest, SilentFailuresLeaveLaterItemsOut) {
    WritePicture("a.png", 40, 10);
    const std::string Good = Item("Good", "a.png", 20, 10);
    const std::string Later = Item("Later", "a.png", 20, 10);
    // The duplicate case fails on its second item, and the type is compared with case, so "PNG" is
    // refused although the file is fine. A width of "4O" reads as 0, as ParseConfigNumber shows.
    const std::string Cases[] = {
        Item("Dup", "a.png", 20, 10) + Item("Dup", "a.png", 20, 10),
        " item:\n  type: png\n  filename: a.png\n  width: 20\n",  // no name
        Item("Gif", "a.png", 20, 10, "gif"),
        Item("Upper", "a.png", 20, 10, "PNG"),
        Item("Missing", "none.png", 20, 10),
        " item:\n  name: Zero\n  type: png\n  filename: a.png\n  width: 4O\n  height: 10\n",  // width 0
        Item("Negative", "a.png", -20, 10),
        Item("Flat", "a.png", 20, 0),  // two frames of height 0
        Item("Huge", "a.png", 20, 2000000000),
        Item("Folder", "", 20, 10),
    };
    for (const auto& Bad : Cases) {
        auto Lib = Load("path: pics\nitems:\n" + Good + Bad + Later, false);
        EXPECT_NE(Lib->GetItem("Good"), nullptr);
        EXPECT_EQ(Lib->GetItem("Later"), nullptr) << Bad;
    }
    // Errors gathers over the whole loop, so one check covers every case.
    EXPECT_TRUE(Errors.empty());
}

TEST_F(GraphicLibraryTest, PathLineAppliesToItemsAboveIt) {
    std::filesystem::create_directories(Root + "other");
    WritePicture("a.png", 16, 16);
    // With the picture moved away from "pics", the load can succeed only if the last path line is
    // known before any picture is opened.
    std::filesystem::rename(Root + "pics/a.png", Root + "other/a.png");
    auto Lib = Load("path: pics\nitems:\n" + Item("A", "a.png", 16, 16) + "path: other/\n", true);
    EXPECT_NE(Lib->GetItem("A"), nullptr);
}

TEST_F(GraphicLibraryTest, LooksItemsUpByExactName) {
    WritePicture("a.png", 16, 16);
    std::string Config = "path: pics\nitems:\n";
    for (int i = 0; i < 13; ++i) Config += Item("Item_" + std::to_string(i), "a.png", 16, 16);
    auto Lib = Load(Config, true);
    // The table is made larger than the items need, so probing usually finds a free slot soon; the
    // step is the distance between the slots tried for a name.
    EXPECT_EQ(Lib->GetSize(), 64u);  // 2 x (13 + 10) = 46 rounds up to 64
    EXPECT_EQ(Lib->GetStep(), 4u);
    for (int i = 0; i < 13; ++i) EXPECT_NE(Lib->GetItem("Item_" + std::to_string(i)), nullptr) << i;
    // Lookup respects case, and a name that was not loaded ends in null.
    EXPECT_EQ(Lib->GetItem("item_0"), nullptr);
    EXPECT_EQ(Lib->GetItem("Item_13"), nullptr);
    EXPECT_EQ(Lib->GetItem(""), nullptr);

    // A library that has loaded nothing has a table of size 0, and a lookup must cope with that.
    auto Empty = Library();
    EXPECT_EQ(Empty->GetItem("Item_0"), nullptr);
    EXPECT_EQ(Empty->GetSize(), 0u);
}

TEST_F(GraphicLibraryTest, AFullProbeSequenceFallsBackToTakenSlotZero) {
    // Each character is weighted by its position, counted from 1: "ab" gives 97 + 196 = 293, while
    // "ba" gives 98 + 194 = 292.
    EXPECT_EQ(KeyHash("ab"), 1u * 'a' + 2u * 'b');
    // 17 names whose home slot is a multiple of 4 in a table of 64 slots with
    // step 4: the 16 slots of that sequence fill up, the 17th name gets slot 0.
    WritePicture("a.png", 16, 16);
    // Names are picked by their hash. An odd first letter code never fits, so "ba" (292 = 4 x 73)
    // is the first; 13 names begin with "b" and the last four with "d", ending at "dh".
    std::vector<std::string> Names;
    for (char A = 'a'; A <= 'z' && Names.size() < 17; ++A)
        for (char B = 'a'; B <= 'z' && Names.size() < 17; ++B)
            if (KeyHash(std::string{A, B}) % 4 == 0) Names.push_back(std::string{A, B});
    std::string Config = "path: pics\nitems:\n";
    for (const auto& Name : Names) Config += Item(Name, "a.png", 16, 16);
    // The size is still 64, from 2 x (17 + 10) = 54 rounded up. Steps of 4 reach 64 / 4 = 16
    // slots, so the 17th name finds no free one and the load fails.
    auto Lib = Load(Config, false);
    EXPECT_EQ(Lib->GetSize(), 64u);
    for (int i = 0; i < 16; ++i) EXPECT_NE(Lib->GetItem(Names[i]), nullptr) << Names[i];
    // Slot 0 holds another name, and the lookup does not return that item in its place.
    EXPECT_EQ(Lib->GetItem(Names[16]), nullptr);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(GraphicLibraryTest, ErrorMessagesNameTheFileAndTheLine) {
    std::filesystem::create_directories(Root + "language");
    // Placeholders are written in mixed case and more than once, since each occurrence must be
    // replaced whatever its case.
    WriteFile("language/default.lng", "appformcaption=Vostrel\n"
                                      "graphic_lib_file_to_found=No #FILE# here (#file#)\n"
                                      "graphic_lib_wrong_format=#File#: line #LINE#, #line#; #LiNe#\n");
    TApplicationTranslation Translation(Root);
    ASSERT_TRUE(Translation.LoadLanguage("default"));

    auto Missing = Library(&Translation);
    EXPECT_FALSE(Missing->LoadFromFile("graphics/none.glc"));
    EXPECT_EQ(Missing->GetSize(), 0u);

    // The file name holds a placeholder of its own: it is inserted, not expanded.
    WriteFile("#line#.glc", "path: pics\nitems:\n  name: a\n");
    auto Wrong = Library(&Translation);
    EXPECT_FALSE(Wrong->LoadFromFile("#line#.glc"));
    // A format error leaves no table at all, unlike a failing item, which keeps the items loaded
    // before it.
    EXPECT_EQ(Wrong->GetSize(), 0u);

    // A directory exists but cannot be read as a file, and is reported like a missing one.
    std::filesystem::create_directories(Root + "dir.glc");
    auto Folder = Library(&Translation);
    EXPECT_FALSE(Folder->LoadFromFile("dir.glc"));

    ASSERT_EQ(Errors.size(), 3u);
    EXPECT_EQ(Errors[0], std::make_pair(std::string("Vostrel"), std::string("No graphics/none.glc here (graphics/none.glc)")));
    EXPECT_EQ(Errors[1], std::make_pair(std::string("Vostrel"), std::string("#line#.glc: line 3, 3; 3")));
    EXPECT_EQ(Errors[2].second, "No dir.glc here (dir.glc)");
}

TEST_F(GraphicLibraryTest, WithoutTranslationTheKeysAreShown) {
    auto Lib = Library();
    EXPECT_FALSE(Lib->LoadFromFile("none.glc"));
    ASSERT_EQ(Errors.size(), 1u);
    // Without a translation, the text keys themselves stand in for caption and message.
    EXPECT_EQ(Errors[0], std::make_pair(std::string("appformcaption"), std::string("graphic_lib_file_to_found")));
    TGraphicLibrary Quiet(nullptr, Root);  // no report handed in: nothing to call
    EXPECT_FALSE(Quiet.LoadFromFile("none.glc"));
}

TEST_F(GraphicLibraryTest, MakeArrowTurnsTheSelectionFrame) {
    // Two frames of 4 x 6, each with a single coloured corner pixel; the colour tells the frame
    // used and the position tells the turn.
    QImage Strip(8, 6, QImage::Format_ARGB32);
    Strip.fill(Qt::transparent);
    Strip.setPixel(0, 0, qRgba(255, 0, 0, 255));  // frame 0
    Strip.setPixel(4, 0, qRgba(0, 255, 0, 255));  // frame 1
    ASSERT_TRUE(Strip.save(QString::fromStdString(Root + "pics/arrow.png"), "PNG"));
    auto Lib = Load("path: pics\nitems:\n" + Item("StateEventLineArrow", "arrow.png", 4, 6), true);

    TArrowPicture Normal = Lib->MakeArrow(false, 0.0);
    ASSERT_TRUE(Normal.Bitmap);
    // 4 x 6 grows by one pixel on each side to 6 x 8, so the origin moves from (3, 4) to (4, 5)
    // and the corner pixel from (0, 0) to (1, 1).
    EXPECT_EQ(Normal.Bitmap->size(), QSize(6, 8));  // turned even at 0: a one-pixel margin
    EXPECT_EQ(std::make_pair(Normal.OriginX, Normal.OriginY), std::make_pair(4, 5));
    EXPECT_EQ(Normal.Bitmap->pixel(1, 1), qRgba(255, 0, 0, 255));

    TArrowPicture Selected = Lib->MakeArrow(true, 180.0);
    ASSERT_TRUE(Selected.Bitmap);
    // The corner lies at (-3, -4) from the origin, and half a turn takes it to (3, 4). Green shows
    // that the selected arrow comes from frame 1.
    EXPECT_EQ(Selected.Bitmap->pixel(Selected.OriginX + 3, Selected.OriginY + 4), qRgba(0, 255, 0, 255));

    // A library without the arrow item gives an empty picture, which callers must test for.
    EXPECT_FALSE(Library()->MakeArrow(false, 0.0).Bitmap);
}

TEST_F(GraphicLibraryTest, SharedArrowIsTheArrowTurnedByTheRoundedAngleUntilReloaded) {
    WritePicture("arrow.png", 30, 15);
    const std::string Config = "path: pics\nitems:\n" + Item("StateEventLineArrow", "arrow.png", 15, 15);
    auto Lib = Load(Config, true);
    // Loading turns no arrows; the cache fills on demand.
    EXPECT_EQ(Lib->Arrows().Size(), 0u);

    // 30.04 and, further down, 29.96 both round to 30, so they must share one cache entry.
    const TArrowPicture Shared = Lib->SharedArrow(true, 30.04);
    const TArrowPicture Exact = Lib->MakeArrow(true, 30.0);
    ASSERT_TRUE(Shared.Bitmap && Exact.Bitmap);
    // Dereferenced, this compares the pixels: the shared arrow must look like one made directly at
    // 30 degrees.
    EXPECT_EQ(*Shared.Bitmap, *Exact.Bitmap);
    EXPECT_EQ(std::make_pair(Shared.OriginX, Shared.OriginY), std::make_pair(Exact.OriginX, Exact.OriginY));
    // Here the pointers are compared, which shows that the picture is reused and not turned again.
    EXPECT_EQ(Lib->SharedArrow(true, 29.96).Bitmap, Shared.Bitmap);
    EXPECT_EQ(Lib->Arrows().Size(), 1u);

    // Pictures turned from the old frames are not handed out after a reload.
    EXPECT_TRUE(Lib->LoadFromBytes(Config, "again.glc"));
    EXPECT_EQ(Lib->Arrows().Size(), 0u);
    // The configuration is unchanged, so a different pointer can only come from the cache having
    // been emptied by the reload.
    EXPECT_NE(Lib->SharedArrow(true, 30.0).Bitmap, Shared.Bitmap);
}

TEST_F(GraphicLibraryTest, ProgramGraphicsHaveEveryItem) {
    // The report turns any load message into a test failure that carries its text.
    TGraphicLibrary Lib(nullptr, std::string(VOSTREL_SOURCE_DIR) + "/",
                        [](const std::string&, const std::string& Text) { ADD_FAILURE() << Text; });
    ASSERT_TRUE(Lib.LoadFromFile("graphics/common.glc"));
    const std::map<std::string, int> Frames = {
        {"State_normal", 3},    {"State_accept", 3},   {"State_accept_and_end", 3},
        {"State_fail_and_end", 3}, {"StateEventLineArrow", 2}, {"Starting_state", 1},
        {"Toolbar_icons", 6},   {"Mainmenu_icons", 9}, {"Statemenu_icons", 7},
        {"Eventmenu_icons", 6},
    };
    for (const auto& [Name, Count] : Frames) {
        const TGraphicItem* Item = Lib.GetItem(Name);
        ASSERT_NE(Item, nullptr) << Name;
        EXPECT_EQ(Item->FrameCount(), Count) << Name;
        if (Name.ends_with("_icons")) {
            // Every icon frame must be 16 x 16, including the last, which would show a strip of
            // the wrong height.
            for (int i = 0; i < Count; ++i) EXPECT_EQ(Item->GetFrame(i)->size(), QSize(16, 16)) << Name << i;
        }
    }
    for (const char* Marker : {"Anim_state", "Anim_event"}) {
        const TGraphicItem* Item = Lib.GetItem(Marker);
        ASSERT_NE(Item, nullptr) << Marker;
        // The markers need two frames or more to animate; the exact number is left open, unlike
        // the counts above.
        EXPECT_GE(Item->FrameCount(), 2) << Marker;
    }
    // The transition marker must be easy to see beside lines and labels:
    // every frame has a solid dot at least 14 pixels across on its origin.
    const TGraphicItem* Dot = Lib.GetItem("Anim_event");
    for (int Frame = 0; Frame < Dot->FrameCount(); ++Frame) {
        const QImage& Picture = *Dot->GetFrame(Frame);
        int Solid = 0;
        // Counts the pixels on the origin's row with an alpha of 200 or more, so a soft edge does
        // not add to the dot's width.
        for (int X = 0; X < Picture.width(); ++X) Solid += qAlpha(Picture.pixel(X, Dot->OriginY)) >= 200;
        EXPECT_GE(Solid, 14) << "frame " << Frame;
    }
    // States are picked within 15 pixels of their centre: the origin is the centre.
    const TGraphicItem* State = Lib.GetItem("State_normal");
    // Doubling the origin avoids the rounding of a division: a width of 31 with origin 15 would
    // fail here, though 31 / 2 is 15 in integers.
    EXPECT_EQ(State->OriginX * 2, State->GetFrame(0)->width());
    EXPECT_EQ(State->OriginY * 2, State->GetFrame(0)->height());
}

}  // namespace
