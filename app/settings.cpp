#include "app/settings.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#ifdef _WIN32

#include <QSettings>

// The registry holds strings as REG_SZ and 32-bit numbers as REG_DWORD;
// QSettings' native format maps QString and int to exactly those.
namespace {

const QString KeyPath = QStringLiteral("HKEY_CURRENT_USER\\Software\\ZEM");

bool KeyExists() {
    QSettings Software(QStringLiteral("HKEY_CURRENT_USER\\Software"), QSettings::NativeFormat);
    return Software.childGroups().contains(QStringLiteral("ZEM"), Qt::CaseInsensitive);
}

// Opening the key with write access creates it when it is missing.
bool CreateStore() {
    const bool Existed = KeyExists();
    QSettings Key(KeyPath, QSettings::NativeFormat);
    Key.sync();
    return !Existed;
}

QVariant ReadValue(const std::string& Name) {
    QSettings Key(KeyPath, QSettings::NativeFormat);
    return Key.value(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
}

bool WriteValue(const std::string& Name, const QVariant& Value) {
    QSettings Key(KeyPath, QSettings::NativeFormat);
    Key.setValue(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())), Value);
    Key.sync();
    return Key.status() == QSettings::NoError;
}

}  // namespace

TAppRegistry::TAppRegistry() : KeyCreated(CreateStore()) {}

std::string TAppRegistry::ReadString(const std::string& Name) const {
    const QVariant Value = ReadValue(Name);
    if (Value.typeId() != QMetaType::QString) return std::string();
    return Value.toString().toStdString();
}

std::int32_t TAppRegistry::ReadInteger(const std::string& Name) const {
    const QVariant Value = ReadValue(Name);
    if (Value.typeId() != QMetaType::Int && Value.typeId() != QMetaType::UInt) return 0;
    return static_cast<std::int32_t>(Value.toUInt());
}

bool TAppRegistry::WriteString(const std::string& Name, const std::string& Value) {
    return WriteValue(Name, QString::fromUtf8(Value.data(), static_cast<qsizetype>(Value.size())));
}

bool TAppRegistry::WriteInteger(const std::string& Name, std::int32_t Value) {
    return WriteValue(Name, QVariant(static_cast<int>(Value)));
}

#else

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "base/file_reading.h"

// The settings file is text: a header line, then one value a line,
//   s <name>=<string>    or    n <name>=<32-bit signed decimal>
// so every value keeps its type as in the registry. In names and values the
// bytes below 32, 127, '\' and '=' are written as \xHH, so any bytes
// round-trip and the first '=' of a line always ends the name. Lines may
// end in LF or CR LF. A line that does not parse is ignored, and kept as it
// was when the file is written again. A file that cannot be read as this
// format (no header, another version, too large, not a regular file) reads
// as empty and is never written over: the values in it would be lost.
namespace {

const QByteArray Header = "VOSTREL SETTINGS 1";

struct TStoredValue {
    bool IsNumber = false;
    std::string Text;
    std::int32_t Number = 0;
};

using TStore = std::map<std::string, TStoredValue>;

struct TStoreFile {
    // Whether a write may replace the file: it is missing, or was read whole.
    bool Writable = true;
    TStore Values;
    std::vector<std::string> KeptLines;  // lines that did not parse
};

QString ToQString(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

bool NeedsEscape(unsigned char C) { return C < 32 || C == 127 || C == '\\' || C == '='; }

void AppendEscaped(QByteArray& Out, const std::string& Text) {
    static const char Hex[] = "0123456789ABCDEF";
    for (char Ch : Text) {
        const auto C = static_cast<unsigned char>(Ch);
        if (NeedsEscape(C)) {
            Out += "\\x";
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        } else {
            Out += Ch;
        }
    }
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view Text) {
    std::string Result;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '\\') {
            Result += Text[i];
            continue;
        }
        if (Text.size() - i < 4 || Text[i + 1] != 'x') return std::nullopt;
        const int High = HexDigit(Text[i + 2]);
        const int Low = HexDigit(Text[i + 3]);
        if (High < 0 || Low < 0) return std::nullopt;
        Result += static_cast<char>(High * 16 + Low);
        i += 3;
    }
    return Result;
}

std::optional<std::int32_t> ParseNumber(std::string_view Text) {
    std::int32_t Value = 0;
    const char* End = Text.data() + Text.size();
    const auto [Ptr, Error] = std::from_chars(Text.data(), End, Value);
    if (Error != std::errc() || Ptr != End || Text.empty()) return std::nullopt;
    return Value;
}

// One line "t name=value" into the store; false when it does not parse.
bool ParseLine(std::string_view Line, TStore& Store) {
    if (Line.size() < 3 || (Line[0] != 's' && Line[0] != 'n') || Line[1] != ' ') return false;
    const std::size_t Equals = Line.find('=', 2);
    if (Equals == std::string_view::npos) return false;
    const std::optional<std::string> Name = Unescape(Line.substr(2, Equals - 2));
    const std::string_view RawValue = Line.substr(Equals + 1);
    if (!Name) return false;
    TStoredValue Value;
    Value.IsNumber = Line[0] == 'n';
    if (Value.IsNumber) {
        const std::optional<std::int32_t> Number = ParseNumber(RawValue);
        if (!Number) return false;
        Value.Number = *Number;
    } else {
        std::optional<std::string> Text = Unescape(RawValue);
        if (!Text) return false;
        Value.Text = std::move(*Text);
    }
    Store[*Name] = std::move(Value);
    return true;
}

std::string_view WithoutCarriageReturn(std::string_view Line) {
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    return Line;
}

TStoreFile ReadStore(const std::string& FilePath) {
    TStoreFile File;
    const TFileContent Content = ReadRegularFile(FilePath, TAppRegistry::MaxFileSize);
    if (Content.Status == TReadStatus::Missing) {
        // Nothing there is written freely; a folder or a pipe is not ours.
        File.Writable = !NameExists(FilePath);
        return File;
    }
    File.Writable = false;
    if (Content.Status != TReadStatus::Ok) return File;
    const std::string_view Text = Content.Bytes;
    if (Text.empty()) {
        File.Writable = true;  // no values to lose
        return File;
    }
    std::size_t Start = Text.find('\n');
    if (WithoutCarriageReturn(Text.substr(0, Start)) != std::string_view(Header.constData())) return File;
    File.Writable = true;
    while (Start != std::string_view::npos && ++Start < Text.size()) {
        std::size_t End = Text.find('\n', Start);
        const std::string_view Line =
            WithoutCarriageReturn(Text.substr(Start, End == std::string_view::npos ? End : End - Start));
        if (!Line.empty() && !ParseLine(Line, File.Values)) File.KeptLines.emplace_back(Line);
        Start = End;
    }
    return File;
}

QByteArray SerialiseStore(const TStoreFile& File) {
    QByteArray Out = Header + '\n';
    for (const auto& [Name, Value] : File.Values) {
        Out += Value.IsNumber ? "n " : "s ";
        AppendEscaped(Out, Name);
        Out += '=';
        if (Value.IsNumber)
            Out += QByteArray::number(Value.Number);
        else
            AppendEscaped(Out, Value.Text);
        Out += '\n';
    }
    for (const std::string& Line : File.KeptLines) {
        Out.append(Line.data(), static_cast<qsizetype>(Line.size()));
        Out += '\n';
    }
    return Out;
}

// Writes the whole store through a temporary file in the same folder that
// replaces the old file only once it is complete and flushed, so a failed
// write never leaves a half-written store.
bool WriteStore(const std::string& FilePath, const TStoreFile& File) {
    const QByteArray Content = SerialiseStore(File);
    if (Content.size() > TAppRegistry::MaxFileSize) return false;
    const QString Path = ToQString(FilePath);
    if (!QDir().mkpath(QFileInfo(Path).absolutePath())) return false;
    QSaveFile Saved(Path);
    if (!Saved.open(QIODevice::WriteOnly)) return false;
    if (Saved.write(Content) != Content.size()) {
        Saved.cancelWriting();
        Saved.commit();
        return false;
    }
    return Saved.commit();
}

bool CreateStore(const std::string& FilePath) {
    if (QFileInfo::exists(ToQString(FilePath))) return false;
    // A store that cannot be created now is retried by every write.
    WriteStore(FilePath, TStoreFile());
    return true;
}

std::optional<TStoredValue> ReadValue(const std::string& FilePath, const std::string& Name) {
    const TStoreFile File = ReadStore(FilePath);
    const auto Found = File.Values.find(Name);
    if (Found == File.Values.end()) return std::nullopt;
    return Found->second;
}

bool WriteValue(const std::string& FilePath, const std::string& Name, TStoredValue Value, bool& Warned) {
    TStoreFile File = ReadStore(FilePath);
    if (!File.Writable) {
        if (!Warned)
            qWarning("The settings file %s cannot be read; settings are not saved, so that it stays as it is.",
                     FilePath.c_str());
        Warned = true;
        return false;
    }
    File.Values[Name] = std::move(Value);
    return WriteStore(FilePath, File);
}

std::string EnvironmentFolder(const char* Name) {
    const QByteArray Value = qgetenv(Name);
    return Value.toStdString();
}

}  // namespace

std::string TAppRegistry::SettingsFilePath() {
    std::string Folder = EnvironmentFolder("VOSTREL_CONFIG_DIR");
    if (Folder.empty()) {
        Folder = EnvironmentFolder("XDG_CONFIG_HOME");
        if (Folder.empty()) Folder = QDir::homePath().toStdString() + "/.config";
        Folder += "/ZEM";
    }
    return Folder + "/settings";
}

TAppRegistry::TAppRegistry() : FilePath(SettingsFilePath()), KeyCreated(CreateStore(FilePath)) {}

std::string TAppRegistry::ReadString(const std::string& Name) const {
    const std::optional<TStoredValue> Value = ReadValue(FilePath, Name);
    return Value && !Value->IsNumber ? Value->Text : std::string();
}

std::int32_t TAppRegistry::ReadInteger(const std::string& Name) const {
    const std::optional<TStoredValue> Value = ReadValue(FilePath, Name);
    return Value && Value->IsNumber ? Value->Number : 0;
}

bool TAppRegistry::WriteString(const std::string& Name, const std::string& Value) {
    TStoredValue Stored;
    Stored.Text = Value;
    return WriteValue(FilePath, Name, std::move(Stored), WarnedUnreadable);
}

bool TAppRegistry::WriteInteger(const std::string& Name, std::int32_t Value) {
    TStoredValue Stored;
    Stored.IsNumber = true;
    Stored.Number = Value;
    return WriteValue(FilePath, Name, std::move(Stored), WarnedUnreadable);
}

#endif

bool TAppRegistry::ReadBool(const std::string& Name) const { return ReadInteger(Name) != 0; }

bool TAppRegistry::WriteBool(const std::string& Name, bool Value) { return WriteInteger(Name, Value ? 1 : 0); }
