// Feeds arbitrary bytes to the language file reader: the bytes become
// language/default.lng of a scratch program folder, which is loaded directly
// and through the fallback, and then looked up with keys taken from the input.
#include "base/translation.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

struct TScratchFolder {
    std::filesystem::path Path;
    TScratchFolder() {
        std::string Template = (std::filesystem::temp_directory_path() / "vostrel_translation_fuzz_XXXXXX").string();
        if (mkdtemp(Template.data()) == nullptr) std::abort();
        Path = Template;
        std::filesystem::create_directory(Path / "language");
    }
    ~TScratchFolder() {
        std::error_code Ignored;
        std::filesystem::remove_all(Path, Ignored);
    }
};

void Check(bool Condition) {
    if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static TScratchFolder Folder;
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    {
        std::ofstream Out(Folder.Path / "language" / "default.lng", std::ios::binary | std::ios::trunc);
        Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    }

    TApplicationTranslation Translation(Folder.Path.string() + "/");
    Check(Translation.LoadLanguage("default"));
    Check(Translation.LoadLanguage("missing"));
    const std::uint32_t TableSize = Translation.GetSize();
    Check(TableSize >= 2 && (TableSize & (TableSize - 1)) == 0);
    Check(Translation.GetStep() == (TableSize / 16 == 0 ? 1 : TableSize / 16));

    // Look up fixed keys and the text before every '=' of the input.
    for (const char* Key : {"menufile", "appformcaption", "", "#", "a"}) (void)Translation.GetText(Key);
    std::size_t Start = 0;
    for (int Lookups = 0; Lookups < 64; ++Lookups) {
        const std::size_t Equals = Bytes.find('=', Start);
        if (Equals == std::string_view::npos) break;
        const std::size_t LineStart = Bytes.find_last_of("\r\n", Equals);
        const std::size_t From = LineStart == std::string_view::npos || LineStart < Start ? Start : LineStart + 1;
        std::string Key(Bytes.substr(From, Equals - From));
        while (!Key.empty() && static_cast<unsigned char>(Key.back()) <= 32) Key.pop_back();
        while (!Key.empty() && static_cast<unsigned char>(Key.front()) <= 32) Key.erase(0, 1);
        (void)Translation.GetText(Key);
        Start = Equals + 1;
    }
    return 0;
}
