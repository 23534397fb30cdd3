/*
 * Turns the bytes of a graphics configuration into a TGraphicLibraryConfig, one line at a time.
 * ParseGraphicConfig cuts out each line, ParseLine splits it, and ApplyLine acts on it by its
 * indentation and the section reached so far. Config is filled as lines are read, so after a bad
 * line it keeps what came before.
 */
#include "render/graphic_library_config.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// Without the cast, bytes from 128 up would be negative where char is signed and would be trimmed
// as blanks.
bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= 32; }

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && IsBlankOrControl(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlankOrControl(Text.back())) Text.remove_suffix(1);
    return Text;
}

enum class TSection { None, Items, Item };

// Applies one field line to the current item; false when the key is no field.
bool SetItemField(TGraphicLibraryItemConfig& Item, const TGraphicLibraryCFLine& Line) {
    const std::string& Key = Line.Key;
    if (Key == "name") Item.Name = Line.Value;
    else if (Key == "type") Item.Type = Line.Value;
    else if (Key == "filename") Item.FileName = Line.Value;
    else if (Key == "width") Item.Width = ParseConfigNumber(Line.Value);
    else if (Key == "height") Item.Height = ParseConfigNumber(Line.Value);
    else if (Key == "originx") Item.OriginX = ParseConfigNumber(Line.Value);
    else if (Key == "originy") Item.OriginY = ParseConfigNumber(Line.Value);
    else return false;
    return true;
}

// Acts on one line; false on a format error.
bool ApplyLine(const TGraphicLibraryCFLine& Line, TSection& Section, TGraphicLibraryConfig& Config) {
    if (Line.Indent == 0 && Line.Key == "path") {
        Config.Path = Line.Value;
        return true;
    }
    // A second "items" line leaves the current item, so fields are refused until the next "item"
    // line.
    if (Line.Indent == 0 && Line.Key == "items") {
        Section = TSection::Items;
        return true;
    }
    if (Line.Indent == 1 && Line.Key == "item" && Section != TSection::None) {
        Config.Items.emplace_back();
        Section = TSection::Item;
        return true;
    }
    // Section becomes Item only after an item was appended, so back() has an element. A blank line
    // has an empty key and is a format error.
    if (Line.Indent == 2 && Section == TSection::Item) return SetItemField(Config.Items.back(), Line);
    return false;
}

}  // namespace

TGraphicLibraryCFLine ParseLine(std::string_view Line) {
    TGraphicLibraryCFLine Result;
    std::size_t Pos = 0;
    while (Pos < Line.size() && Line[Pos] == ' ') ++Pos;
    Result.Indent = static_cast<std::int32_t>(std::min<std::size_t>(Pos, std::numeric_limits<std::int32_t>::max()));
    std::string_view Rest = Line.substr(Pos);
    // Only the first colon splits: "filename: a:b.png" gives the value "a:b.png".
    std::size_t Colon = Rest.find(':');
    if (Colon == std::string_view::npos) {
        Result.Key = std::string(Trim(Rest));
    } else {
        Result.Key = std::string(Trim(Rest.substr(0, Colon)));
        Result.Value = std::string(Trim(Rest.substr(Colon + 1)));
    }
    return Result;
}

std::int32_t ParseConfigNumber(std::string_view Value) {
    // std::from_chars takes a minus but no plus, so the plus is dropped here; "+-5" must not then
    // read as -5.
    if (!Value.empty() && Value.front() == '+') {
        Value.remove_prefix(1);
        if (!Value.empty() && Value.front() == '-') return 0;
    }
    std::int32_t Number = 0;
    auto [End, Error] = std::from_chars(Value.data(), Value.data() + Value.size(), Number);
    // The whole text must be used up, so "12px" gives 0, not 12.
    if (Error != std::errc() || End != Value.data() + Value.size()) return 0;
    return Number;
}

std::uint32_t ParseGraphicConfig(std::string_view Bytes, TGraphicLibraryConfig& Config) {
    TSection Section = TSection::None;
    std::uint32_t LineNumber = 0;
    std::size_t Pos = 0;
    // A line ends with CR LF, LF or CR; a final line end opens no new line.
    while (Pos < Bytes.size()) {
        std::size_t End = Bytes.find_first_of("\r\n", Pos);
        if (End == std::string_view::npos) End = Bytes.size();
        ++LineNumber;
        if (!ApplyLine(ParseLine(Bytes.substr(Pos, End - Pos)), Section, Config)) return LineNumber;
        Pos = End;
        // CR LF is skipped as one line end; otherwise its LF would count as an empty line and be
        // rejected.
        if (Pos + 1 < Bytes.size() && Bytes[Pos] == '\r' && Bytes[Pos + 1] == '\n') Pos += 2;
        else if (Pos < Bytes.size()) ++Pos;
    }
    return 0;
}
