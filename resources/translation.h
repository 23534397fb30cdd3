// The translation table: texts looked up by key from language/<name>.lng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TApplicationTranslationRecord {
    std::string Key;   // empty: an empty slot
    std::string Text;  // with the escape already replaced
};

class TApplicationTranslation {
public:
    explicit TApplicationTranslation(std::string ApplicationPath);

    // Loads language/<LanguageName>.lng beside the program, falling back to
    // "default"; True when a file was read.
    bool LoadLanguage(const std::string& LanguageName);
    // The text of Key; Key itself when there is no table or no such key.
    std::string GetText(const std::string& Key) const;

    std::uint32_t GetSize() const { return Size; }

private:
    std::vector<TApplicationTranslationRecord> Records;
    std::uint32_t Size = 0;
    std::uint32_t Step = 0;
    std::string ApplicationPath;
};
