#include "resources/translation.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace {

#ifdef _WIN32
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= 32; }

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
    return Text;
}

// Calls Visit with every line of Content; a line ends with CR LF, LF or CR.
template <typename TVisit>
void ForEachLine(std::string_view Content, TVisit Visit) {
    std::size_t Start = 0;
    while (Start < Content.size()) {
        std::size_t End = Content.find_first_of("\r\n", Start);
        if (End == std::string_view::npos) {
            Visit(Content.substr(Start));
            return;
        }
        Visit(Content.substr(Start, End - Start));
        Start = End + 1;
        if (Content[End] == '\r' && Start < Content.size() && Content[Start] == '\n') ++Start;
    }
}

// Blank lines carry no meaning: they are neither entries nor comments.
bool IsEntryLine(std::string_view TrimmedLine) {
    return !TrimmedLine.empty() && TrimmedLine.front() != '#';
}

// A directory, a pipe or a device of that name is no language file; opening
// a pipe would block for ever.
bool IsLanguageFile(const std::string& FileName) {
    std::error_code Error;
    return std::filesystem::is_regular_file(FileName, Error);
}

bool ReadWholeFile(const std::string& FileName, std::uintmax_t Limit, std::string& Content) {
    std::ifstream In(FileName, std::ios::binary | std::ios::ate);
    if (!In) return false;
    const std::streamoff Length = In.tellg();
    if (Length < 0 || static_cast<std::uintmax_t>(Length) > Limit) return false;
    In.seekg(0);
    std::string Buffer(static_cast<std::size_t>(Length), '\0');
    In.read(Buffer.data(), Length);
    // A file that shrank or grew while it was read is not trusted either.
    if (In.gcount() != Length || In.peek() != std::ifstream::traits_type::eof()) return false;
    Content = std::move(Buffer);
    return true;
}

std::string ReplaceEscapes(std::string_view Text) {
    std::string Result;
    Result.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\\' && i + 1 < Text.size() && Text[i + 1] == 'n') {
            Result += "\r\n";
            ++i;
        } else {
            Result += Text[i];
        }
    }
    return Result;
}

}  // namespace

TApplicationTranslation::TApplicationTranslation(std::string ApplicationPath)
    : ApplicationPath(std::move(ApplicationPath)) {}

std::string TApplicationTranslation::LanguageFileName(const std::string& LanguageName) const {
    return ApplicationPath + "language" + PathSeparator + LanguageName + ".lng";
}

bool TApplicationTranslation::LoadLanguage(const std::string& LanguageName) {
    const std::string FileName = LanguageFileName(LanguageName);
    if (!IsLanguageFile(FileName)) {
        if (LanguageName != "default") return LoadLanguage("default");
        return false;
    }
    // The whole file is read before the old table goes, so a file that
    // cannot be read leaves the texts the program already shows.
    std::string Content;
    if (!ReadWholeFile(FileName, MaxFileSize, Content)) return false;

    InitTable(CountEntryLines(Content));
    ForEachLine(Content, [this](std::string_view Line) {
        Line = Trim(Line);
        if (IsEntryLine(Line)) AddRecord(SplitLine(Line));
    });
    return true;
}

std::string TApplicationTranslation::GetText(const std::string& Key) const {
    if (Size == 0) return Key;
    const TApplicationTranslationRecord& Record = Records[FindSlot(Key, false)];
    return Record.Key == Key ? Record.Text : Key;
}

std::uint32_t TApplicationTranslation::HashKey(std::string_view Key) {
    std::uint32_t Hash = 0;
    std::uint32_t Position = 0;
    for (char C : Key) Hash += ++Position * static_cast<unsigned char>(C);
    return Hash;
}

std::uint32_t TApplicationTranslation::CountEntryLines(std::string_view Content) {
    std::uint32_t Count = 0;
    ForEachLine(Content, [&Count](std::string_view Line) {
        if (IsEntryLine(Trim(Line))) ++Count;
    });
    return Count;
}

void TApplicationTranslation::InitTable(std::uint32_t Count) {
    // The smallest power of two, at least 2, that holds twice the entries;
    // 2^31 is the largest a 32-bit size can hold.
    const std::uint64_t Wanted = 2 * static_cast<std::uint64_t>(Count);
    std::uint64_t NewSize = 2;
    while (NewSize < Wanted && NewSize < (std::uint64_t{1} << 31)) NewSize *= 2;
    SetTableSize(static_cast<std::uint32_t>(NewSize));
    Step = Size / 16;
    if (Step == 0) Step = 1;
}

TApplicationTranslationRecord TApplicationTranslation::SplitLine(std::string_view Line) {
    const std::size_t Equals = Line.find('=');
    if (Equals == std::string_view::npos) return {std::string(), std::string(Line)};
    return {std::string(Trim(Line.substr(0, Equals))), std::string(Trim(Line.substr(Equals + 1)))};
}

void TApplicationTranslation::AddRecord(TApplicationTranslationRecord Record) {
    Record.Text = ReplaceEscapes(Record.Text);
    const std::uint32_t Slot = FindSlot(Record.Key, true);
    Records[Slot] = std::move(Record);
}

// Probes home, home + Step, home + 2 Step, ... modulo Size. Because Step
// divides Size the sequence repeats after Size / Step probes, so stopping
// there gives the same slot as probing Size times. When no slot qualifies
// the answer is slot 0.
std::uint32_t TApplicationTranslation::FindSlot(const std::string& Key, bool ForInsertion) const {
    const std::uint32_t Distinct = Size / Step;
    std::uint32_t Slot = HashKey(Key) % Size;
    for (std::uint32_t Probe = 0; Probe < Distinct; ++Probe) {
        const std::string& SlotKey = Records[Slot].Key;
        if (SlotKey == Key || (ForInsertion && SlotKey.empty())) return Slot;
        Slot = (Slot + Step) % Size;
    }
    return 0;
}

void TApplicationTranslation::SetTableSize(std::uint32_t NewSize) {
    Records.clear();
    Records.resize(NewSize);
    Size = NewSize;
}
