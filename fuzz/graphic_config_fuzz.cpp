// Feeds arbitrary bytes to the graphics configuration reader. The image
// folder lies under a directory that does not exist, so every item fails to
// load its picture: the run covers parsing, the item table and the messages.
#include <cstdint>
#include <string>
#include <string_view>

#include "render/graphic_library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);

    TGraphicLibraryConfig Config;
    const std::uint32_t BadLine = ParseGraphicConfig(Bytes, Config);
    if (BadLine == 0)
        for (const auto& Item : Config.Items) (void)KeyHash(Item.Name);

    std::string Shown;
    TGraphicLibrary Library(nullptr, "/nonexistent-vostrel-fuzz/",
                            [&Shown](const std::string&, const std::string& Text) { Shown = Text; });
    Library.LoadFromBytes(Bytes, "graphics/common.glc");
    for (const char* Name : {"State_normal", "StateEventLineArrow", "", "Anim_state"})
        if (const TGraphicItem* Item = Library.GetItem(Name)) (void)Item->GetFrame(0);
    (void)Library.MakeArrow(true, 45.0);

    // The input as a message text with placeholders, and as the value put in.
    const std::string Text(Bytes);
    (void)ReplacePlaceholder(ReplacePlaceholder(Text, "#line#", "12"), "#file#", Text);
    return 0;
}
