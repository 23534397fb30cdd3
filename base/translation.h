// The translation table: texts looked up by key from language/<name>.lng.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/keyed_table.h"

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

    std::uint32_t GetSize() const { return Table.GetSize(); }
    std::uint32_t GetStep() const { return Table.GetStep(); }

    // The file name of a language: ApplicationPath + "language" + separator
    // + LanguageName + ".lng".
    std::string LanguageFileName(const std::string& LanguageName) const;

    // The positional byte-sum hash of the keyed table (also used by the
    // graphic library): sum of p * byte_p, p counted from 1, modulo 2^32.
    static std::uint32_t HashKey(std::string_view Key);

private:
    static std::uint32_t CountEntryLines(std::string_view Content);
    static TApplicationTranslationRecord SplitLine(std::string_view Line);
    void AddRecord(TApplicationTranslationRecord Record);

    // A record with an empty key is a free slot.
    struct TRecordTraits {
        static bool IsFree(const TApplicationTranslationRecord& Record) { return Record.Key.empty(); }
        static std::string_view KeyOf(const TApplicationTranslationRecord& Record) { return Record.Key; }
    };
    TKeyedTable<TApplicationTranslationRecord, TRecordTraits> Table;
    std::string ApplicationPath;
};
