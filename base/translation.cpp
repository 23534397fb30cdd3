#include "base/translation.h"

#include <utility>

#include "base/file_reading.h"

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
    if (!IsRegularFile(FileName)) {
        if (LanguageName != "default") return LoadLanguage("default");
        return false;
    }
    // The whole file is read before the old table goes, so a file that
    // cannot be read leaves the texts the program already shows.
    const TFileContent File = ReadRegularFile(FileName, MaxFileSize);
    if (File.Status != TReadStatus::Ok) return false;
    const std::string& Content = File.Bytes;

    Table.Init(CountEntryLines(Content));
    ForEachLine(Content, [this](std::string_view Line) {
        Line = Trim(Line);
        if (IsEntryLine(Line)) AddRecord(SplitLine(Line));
    });
    return true;
}

std::string TApplicationTranslation::GetText(const std::string& Key) const {
    const TApplicationTranslationRecord* Record = Table.Find(Key);
    return Record ? Record->Text : Key;
}

std::uint32_t TApplicationTranslation::CountEntryLines(std::string_view Content) {
    std::uint32_t Count = 0;
    ForEachLine(Content, [&Count](std::string_view Line) {
        if (IsEntryLine(Trim(Line))) ++Count;
    });
    return Count;
}

TApplicationTranslationRecord TApplicationTranslation::SplitLine(std::string_view Line) {
    const std::size_t Equals = Line.find('=');
    if (Equals == std::string_view::npos) return {std::string(), std::string(Line)};
    return {std::string(Trim(Line.substr(0, Equals))), std::string(Trim(Line.substr(Equals + 1)))};
}

// A later line with the same key replaces the earlier text; a line without a
// key lands in a free slot and stays free.
void TApplicationTranslation::AddRecord(TApplicationTranslationRecord Record) {
    Record.Text = ReplaceEscapes(Record.Text);
    Table.SlotFor(Record.Key) = std::move(Record);
}
