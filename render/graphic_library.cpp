/*
 * Loads the pictures a machine is drawn with and hands out their frames. A load takes the
 * configuration's bytes through the parser to AddItem, which reads one picture per entry and cuts
 * it into frames. A missing file or a bad format is reported as translated text with the file name
 * and line filled in. Drawing code then asks for items by name, or for turned arrows, which are
 * made from the loaded frames on demand and cached, so a new load must clear that cache too.
 */
#include "render/graphic_library.h"

#include <cmath>
#include <exception>
#include <filesystem>

#include <QImageReader>
#include <QString>

#include "base/file_reading.h"
#include "base/translation.h"
#include "render/primitives.h"

namespace {

// Frames of one item together may hold at most this many pixels (256 MiB),
// so a configured frame height cannot make the library allocate without bound.
constexpr double MaxFramePixels = 64.0 * 1024 * 1024;

bool IsKnownType(const std::string& Type) { return Type == "png" || Type == "bmp"; }

std::string JoinPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty() || Folder.back() == '/') return Folder + Name;
    return Folder + "/" + Name;
}

// File system errors come back as false instead of an exception.
bool IsExistingFile(const std::string& FileName) {
    std::error_code Error;
    auto Status = std::filesystem::status(FileName, Error);
    return !Error && std::filesystem::exists(Status) && !std::filesystem::is_directory(Status);
}

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// Pos must not exceed Text.size(), or the unsigned subtraction wraps and the length test passes.
bool MatchesIgnoringCase(const std::string& Text, std::size_t Pos, std::string_view Pattern) {
    if (Text.size() - Pos < Pattern.size()) return false;
    for (std::size_t i = 0; i < Pattern.size(); ++i)
        if (LowerAscii(Text[Pos + i]) != LowerAscii(Pattern[i])) return false;
    return true;
}

QImage LoadImage(const std::string& ImageFile, const std::string& Type) {
    try {
        QImageReader Reader(QString::fromUtf8(ImageFile), Type == "png" ? "png" : "bmp");
        // The configured type picks the decoder, so a file whose content is of the other type
        // fails to read and gives a null image.
        Reader.setDecideFormatFromContent(false);
        return Reader.read();
    } catch (const std::exception&) {
        return QImage();  // an unreadable picture leaves the item without frames
    }
}

}  // namespace

std::vector<TPicture> CutFrames(const QImage& Picture, std::int32_t Width, std::int32_t Height) {
    std::vector<TPicture> Frames;
    if (Picture.isNull()) return Frames;
    // Rounded up, so a narrower last frame still counts: a picture 100 wide with Width 30 gives 4
    // frames, the last with 10 columns of picture and 20 transparent ones.
    const double Count = std::ceil(static_cast<double>(Picture.width()) / static_cast<double>(Width));
    if (!std::isfinite(Count) || Count < 1.0) return Frames;  // a width of 0 or below gives no count
    // The format needs an alpha channel, or the zeros that copy() fills in would show as black.
    QImage Source = Picture.convertToFormat(QImage::Format_ARGB32);
    // A single frame keeps the picture's own size; Width and Height do not crop or pad it.
    if (Count == 1.0) {
        Frames.emplace_back(std::move(Source));
        return Frames;
    }
    // Multiplied as doubles so the product cannot overflow. With Height at least 1, passing also
    // keeps Count * Width within 67108864, so i * Width below fits an int.
    if (Height <= 0 || Count * Width * static_cast<double>(Height) > MaxFramePixels) return Frames;
    const int N = static_cast<int>(Count);
    Frames.reserve(N);
    // copy() fills what lies outside the picture with 0: transparent.
    for (int i = 0; i < N; ++i) Frames.emplace_back(Source.copy(i * Width, 0, Width, Height));
    return Frames;
}

TGraphicItem::TGraphicItem(const std::string& ImageFile, std::string Name, const std::string& Type,
                           std::int32_t Width, std::int32_t Height, std::int32_t OriginX, std::int32_t OriginY)
    : Name(std::move(Name)), OriginX(OriginX), OriginY(OriginY) {
    // Leaves the item without frames, which IsLoaded reports as false.
    if (!IsExistingFile(ImageFile) || !IsKnownType(Type)) return;
    Frames = CutFrames(LoadImage(ImageFile, Type), Width, Height);
}

const TPicture* TGraphicItem::GetFrame(std::uint32_t Index) const {
    return Index < Frames.size() ? &Frames[Index] : nullptr;
}

bool TGraphicItem::IsLoaded() const {
    if (Frames.empty()) return false;
    for (const auto& Frame : Frames)
        if (Frame.isNull()) return false;
    return true;
}

std::string ReplacePlaceholder(const std::string& Text, std::string_view Placeholder, const std::string& Value) {
    // An empty placeholder would match everywhere without moving Pos, and the loop would never
    // end.
    if (Placeholder.empty()) return Text;
    std::string Result;
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        if (MatchesIgnoringCase(Text, Pos, Placeholder)) {
            // The inserted value is not scanned again, so a value that contains the placeholder is
            // not expanded.
            Result += Value;
            Pos += Placeholder.size();
        } else {
            Result += Text[Pos++];
        }
    }
    return Result;
}

TGraphicLibrary::TGraphicLibrary(const TApplicationTranslation* Translation, std::string ApplicationPath,
                                 TErrorReport ReportError)
    : Translation(Translation), ApplicationPath(std::move(ApplicationPath)), ReportError(std::move(ReportError)) {}

// A missing or too large file returns before the loaded items are touched; a file that is read but
// does not parse has already replaced them with nothing.
bool TGraphicLibrary::LoadFromFile(const std::string& FileName) {
    const std::string FullName = JoinPath(ApplicationPath, FileName);
    const TFileContent File = ReadRegularFile(FullName, MaxConfigSize);
    switch (File.Status) {
    case TReadStatus::Ok:
        break;
    case TReadStatus::Missing:
        ShowError("graphic_lib_file_to_found", FileName, 0);
        return false;
    case TReadStatus::TooLarge:
        // Far beyond any configuration: its first line cannot be one.
        ShowError("graphic_lib_wrong_format", FileName, 1);
        return false;
    case TReadStatus::Unreadable:
        // A read error fails silently and loads no item.
        Items.Init(10);
        return false;
    }
    const std::string& Bytes = File.Bytes;
    return LoadFromBytes(Bytes, FileName);
}

bool TGraphicLibrary::LoadFromBytes(std::string_view Bytes, const std::string& FileName) {
    // Frames obtained through GetItem must not be used past this point. Arrow pictures already
    // handed out stay valid, as their holders share ownership of the bitmap.
    Items = {};
    ArrowPictures.Clear();  // they were turned from the old frames
    TGraphicLibraryConfig Config;
    if (std::uint32_t BadLine = ParseGraphicConfig(Bytes, Config); BadLine != 0) {
        ShowError("graphic_lib_wrong_format", FileName, BadLine);
        return false;
    }
    Items.Init(static_cast<std::uint64_t>(Config.Items.size()) + 10);
    const std::string Folder = JoinPath(ApplicationPath, Config.Path);
    // Stops at the first item that fails; those added before it stay in the library.
    for (const auto& Item : Config.Items)
        if (!AddItem(Item, Folder)) return false;
    return true;
}

const TGraphicItem* TGraphicLibrary::GetItem(const std::string& Name) const {
    const auto* Slot = Items.Find(Name);
    return Slot ? Slot->get() : nullptr;
}

// Without the item or the frame the arrow has no Bitmap, which callers must test. RotateBitmap
// also sets the arrow's origin to match the turned picture.
TArrowPicture TGraphicLibrary::MakeArrow(bool Selected, double Angle) const {
    TArrowPicture Arrow;
    const TGraphicItem* Item = GetItem("StateEventLineArrow");
    const TPicture* Frame = Item ? Item->GetFrame(Selected ? 1 : 0) : nullptr;
    if (!Frame) return Arrow;
    const TPicture Turned = RotateBitmap(*Frame, Item->OriginX, Item->OriginY, Angle, Arrow.OriginX, Arrow.OriginY);
    // Only ever drawn, three times per line on every redraw: premultiplied
    // alpha is the form the painter blends without converting each time.
    Arrow.Bitmap = std::make_shared<const TPicture>(Turned.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return Arrow;
}

TArrowPicture TGraphicLibrary::SharedArrow(bool Selected, double Angle) const {
    // On a miss the cache passes its rounded angle, so 45.03 is made as 45.0. MakeArrow runs under
    // the cache's lock and must not call SharedArrow.
    return ArrowPictures.Get(Selected, Angle, [this](bool S, double A) { return MakeArrow(S, A); });
}

bool TGraphicLibrary::AddItem(const TGraphicLibraryItemConfig& Config, const std::string& Folder) {
    if (Config.Name.empty()) return false;
    // A taken slot is a second item of the same name, or a full table.
    std::unique_ptr<TGraphicItem>& Slot = Items.SlotFor(Config.Name);
    if (Slot || !IsKnownType(Config.Type)) return false;
    // The slot is filled before the result is known: an item whose picture cannot be read stays
    // there without frames, so GetItem finds it but GetFrame returns null.
    Slot = std::make_unique<TGraphicItem>(JoinPath(Folder, Config.FileName), Config.Name, Config.Type,
                                                 Config.Width, Config.Height, Config.OriginX, Config.OriginY);
    return Slot->IsLoaded();
}

std::string TGraphicLibrary::Text(const std::string& Key) const {
    // Without a translation the key itself is shown.
    return Translation ? Translation->GetText(Key) : Key;
}

void TGraphicLibrary::ShowError(const std::string& Key, const std::string& FileName, std::uint32_t Line) {
    std::string Message = Text(Key);
    if (Line != 0) Message = ReplacePlaceholder(Message, "#line#", std::to_string(Line));
    Message = ReplacePlaceholder(Message, "#file#", FileName);
    if (ReportError) ReportError(Text("appformcaption"), Message);
}
