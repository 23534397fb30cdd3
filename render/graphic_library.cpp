#include "render/graphic_library.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QImageReader>
#include <QString>

#include "render/primitives.h"
#include "resources/translation.h"

namespace {

// Frames of one item together may hold at most this many pixels (256 MiB),
// so a configured frame height cannot make the library allocate without bound.
constexpr double MaxFramePixels = 64.0 * 1024 * 1024;

bool IsKnownType(const std::string& Type) { return Type == "png" || Type == "bmp"; }

std::string JoinPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty() || Folder.back() == '/') return Folder + Name;
    return Folder + "/" + Name;
}

bool IsExistingFile(const std::string& FileName) {
    std::error_code Error;
    auto Status = std::filesystem::status(FileName, Error);
    return !Error && std::filesystem::exists(Status) && !std::filesystem::is_directory(Status);
}

char LowerAscii(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

bool MatchesIgnoringCase(const std::string& Text, std::size_t Pos, std::string_view Pattern) {
    if (Text.size() - Pos < Pattern.size()) return false;
    for (std::size_t i = 0; i < Pattern.size(); ++i)
        if (LowerAscii(Text[Pos + i]) != LowerAscii(Pattern[i])) return false;
    return true;
}

QImage LoadImage(const std::string& ImageFile, const std::string& Type) {
    try {
        QImageReader Reader(QString::fromUtf8(ImageFile), Type == "png" ? "png" : "bmp");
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
    const double Count = std::ceil(static_cast<double>(Picture.width()) / static_cast<double>(Width));
    if (!std::isfinite(Count) || Count < 1.0) return Frames;  // a width of 0 or below gives no count
    QImage Source = Picture.convertToFormat(QImage::Format_ARGB32);
    if (Count == 1.0) {
        Frames.emplace_back(std::move(Source));
        return Frames;
    }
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

std::uint32_t KeyHash(std::string_view Key) {
    std::uint32_t Hash = 0;
    std::uint32_t Position = 0;
    for (char C : Key) Hash += ++Position * static_cast<unsigned char>(C);
    return Hash;
}

std::string ReplacePlaceholder(const std::string& Text, std::string_view Placeholder, const std::string& Value) {
    if (Placeholder.empty()) return Text;
    std::string Result;
    std::size_t Pos = 0;
    while (Pos < Text.size()) {
        if (MatchesIgnoringCase(Text, Pos, Placeholder)) {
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

bool TGraphicLibrary::LoadFromFile(const std::string& FileName) {
    const std::string FullName = JoinPath(ApplicationPath, FileName);
    if (!IsExistingFile(FullName)) {
        ShowError("graphic_lib_file_to_found", FileName, 0);
        return false;
    }
    std::ifstream In(FullName, std::ios::binary);
    std::string Bytes;
    if (In.is_open()) Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    if (!In.is_open() || In.bad()) {
        // A read error fails silently and loads no item.
        Items.clear();
        InitTable(10);
        return false;
    }
    return LoadFromBytes(Bytes, FileName);
}

bool TGraphicLibrary::LoadFromBytes(std::string_view Bytes, const std::string& FileName) {
    Items.clear();
    Size = 0;
    Step = 0;
    TGraphicLibraryConfig Config;
    if (std::uint32_t BadLine = ParseGraphicConfig(Bytes, Config); BadLine != 0) {
        ShowError("graphic_lib_wrong_format", FileName, BadLine);
        return false;
    }
    InitTable(static_cast<std::uint64_t>(Config.Items.size()) + 10);
    const std::string Folder = JoinPath(ApplicationPath, Config.Path);
    for (const auto& Item : Config.Items)
        if (!AddItem(Item, Folder)) return false;
    return true;
}

const TGraphicItem* TGraphicLibrary::GetItem(const std::string& Name) const {
    if (Items.empty()) return nullptr;
    const TGraphicItem* Item = Items[FindSlotForLookUp(Name)].get();
    return (Item && Item->Name == Name) ? Item : nullptr;
}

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

void TGraphicLibrary::InitTable(std::uint64_t Count) {
    const std::uint64_t Needed = 2 * Count;
    std::uint64_t Slots = 2;
    while (Slots < Needed && Slots < (std::uint64_t{1} << 31)) Slots *= 2;
    Size = static_cast<std::uint32_t>(Slots);
    Step = Size / 16 == 0 ? 1 : Size / 16;
    Items.clear();
    Items.resize(Size);
}

// Step divides Size, so the probe sequence repeats after Size / Step slots;
// probing further would only revisit them.
std::uint32_t TGraphicLibrary::FindSlotForInsert(const std::string& Name) const {
    const std::uint32_t Home = KeyHash(Name) % Size;
    const std::uint32_t Probes = Size / Step;
    for (std::uint32_t i = 0; i < Probes; ++i) {
        const std::uint32_t Slot = static_cast<std::uint32_t>((Home + std::uint64_t{i} * Step) % Size);
        if (!Items[Slot] || Items[Slot]->Name == Name) return Slot;
    }
    return 0;
}

std::uint32_t TGraphicLibrary::FindSlotForLookUp(const std::string& Name) const {
    const std::uint32_t Home = KeyHash(Name) % Size;
    const std::uint32_t Probes = Size / Step;
    for (std::uint32_t i = 0; i < Probes; ++i) {
        const std::uint32_t Slot = static_cast<std::uint32_t>((Home + std::uint64_t{i} * Step) % Size);
        if (Items[Slot] && Items[Slot]->Name == Name) return Slot;
    }
    return 0;
}

bool TGraphicLibrary::AddItem(const TGraphicLibraryItemConfig& Config, const std::string& Folder) {
    if (Config.Name.empty()) return false;
    const std::uint32_t Slot = FindSlotForInsert(Config.Name);
    if (Items[Slot] || !IsKnownType(Config.Type)) return false;
    Items[Slot] = std::make_unique<TGraphicItem>(JoinPath(Folder, Config.FileName), Config.Name, Config.Type,
                                                 Config.Width, Config.Height, Config.OriginX, Config.OriginY);
    return Items[Slot]->IsLoaded();
}

std::string TGraphicLibrary::Text(const std::string& Key) const {
    return Translation ? Translation->GetText(Key) : Key;
}

void TGraphicLibrary::ShowError(const std::string& Key, const std::string& FileName, std::uint32_t Line) {
    std::string Message = Text(Key);
    if (Line != 0) Message = ReplacePlaceholder(Message, "#line#", std::to_string(Line));
    Message = ReplacePlaceholder(Message, "#file#", FileName);
    if (ReportError) ReportError(Text("appformcaption"), Message);
}
