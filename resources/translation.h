// The translation table: texts looked up by key from language/<name>.lng.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TApplicationTranslationRecord {
    std::string Key;   // empty: an empty slot
    std::string Text;  // with the escape already replaced
};

class TApplicationTranslation {
public:
    // A language file larger than this is not a language file; it is refused
    // rather than read, so a stray huge file cannot exhaust memory.
    static constexpr std::uintmax_t MaxFileSize = 1024 * 1024;

    explicit TApplicationTranslation(std::string ApplicationPath);

    // Loads language/<LanguageName>.lng beside the program, falling back to
    // "default"; True when a file was read. A file that exists but cannot be
    // read (or is too large) gives False and keeps the current table.
    bool LoadLanguage(const std::string& LanguageName);
    // The text of Key; Key itself when there is no table or no such key.
    std::string GetText(const std::string& Key) const;

    std::uint32_t GetSize() const { return Size; }
    std::uint32_t GetStep() const { return Step; }

    // The file name of a language: ApplicationPath + "language" + separator
    // + LanguageName + ".lng".
    std::string LanguageFileName(const std::string& LanguageName) const;

    // The positional byte-sum hash of the keyed table (also used by the
    // graphic library): sum of p * byte_p, p counted from 1, modulo 2^32.
    static std::uint32_t HashKey(std::string_view Key);

private:
    static std::uint32_t CountEntryLines(std::string_view Content);
    void InitTable(std::uint32_t Count);
    static TApplicationTranslationRecord SplitLine(std::string_view Line);
    void AddRecord(TApplicationTranslationRecord Record);
    std::uint32_t FindSlot(const std::string& Key, bool ForInsertion) const;
    void SetTableSize(std::uint32_t NewSize);

    std::vector<TApplicationTranslationRecord> Records;
    std::uint32_t Size = 0;
    std::uint32_t Step = 0;
    std::string ApplicationPath;
};
