/*
 * Escapes text for JSON, XML and plain output, taking its input as bytes that may not be valid
 * UTF-8. JsonString and XmlAttribute walk the text alike: a well-formed multi-byte character is
 * copied whole, while a bad byte is replaced on its own and the walk goes on at the next one. Two
 * length helpers decide what is well formed, the XML one being stricter.
 */
#include "cli/report_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 character at Text[At] that XML may
// hold, or 0.
std::size_t XmlCharacterLength(std::string_view Text, std::size_t At) {
    // An ASCII lead gives 0 here, so the caller asks only about bytes from 0x80 up.
    const unsigned char Lead = static_cast<unsigned char>(Text[At]);
    std::size_t Length = 0;
    std::uint32_t Code = 0, Least = 0;
    // Least is the smallest code that needs this many bytes. C0 and C1 are left out because they
    // could only start an overlong form, and leads above F4 would pass U+10FFFF.
    if (Lead >= 0xC2 && Lead <= 0xDF) Length = 2, Code = Lead & 0x1F, Least = 0x80;
    else if (Lead >= 0xE0 && Lead <= 0xEF) Length = 3, Code = Lead & 0x0F, Least = 0x800;
    else if (Lead >= 0xF0 && Lead <= 0xF4) Length = 4, Code = Lead & 0x07, Least = 0x10000;
    else return 0;
    // A character cut off by the end of the text counts as malformed, and the loop below never
    // reads past it.
    if (Text.size() - At < Length) return 0;
    for (std::size_t i = 1; i < Length; ++i) {
        const unsigned char C = static_cast<unsigned char>(Text[At + i]);
        if ((C & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives 0xE9, the
        // letter é.
        Code = (Code << 6) | (C & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80 decodes to the
    // surrogate D800. FFFE and FFFF are valid UTF-8 but not XML characters.
    if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF) || Code == 0xFFFE || Code == 0xFFFF)
        return 0;
    return Length;
}

// The length of the well-formed UTF-8 character at Text[At], or 0.
std::size_t Utf8CharacterLength(std::string_view Text, std::size_t At) {
    const unsigned char Lead = static_cast<unsigned char>(Text[At]);
    if (Lead < 0x80) return 1;
    std::size_t Length = 0;
    std::uint32_t Code = 0, Least = 0;
    if (Lead >= 0xC2 && Lead <= 0xDF) Length = 2, Code = Lead & 0x1F, Least = 0x80;
    else if (Lead >= 0xE0 && Lead <= 0xEF) Length = 3, Code = Lead & 0x0F, Least = 0x800;
    else if (Lead >= 0xF0 && Lead <= 0xF4) Length = 4, Code = Lead & 0x07, Least = 0x10000;
    else return 0;
    if (Text.size() - At < Length) return 0;
    for (std::size_t i = 1; i < Length; ++i) {
        const unsigned char C = static_cast<unsigned char>(Text[At + i]);
        if ((C & 0xC0) != 0x80) return 0;
        Code = (Code << 6) | (C & 0x3F);
    }
    // FFFE and FFFF pass here, unlike in the XML check, since JSON may hold them.
    if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return 0;
    return Length;
}

bool IsUtf8(std::string_view Text) {
    for (std::size_t i = 0; i < Text.size();) {
        const std::size_t Length = Utf8CharacterLength(Text, i);
        // Leaving on 0 also keeps the loop from standing still. Empty text counts as UTF-8.
        if (Length == 0) return false;
        i += Length;
    }
    return true;
}

}  // namespace

std::string CodeArray(std::string_view Sentence) {
    std::string Text = "[";
    for (unsigned char C : Sentence) {
        // The opening bracket is already there, so a size above 1 means that a number precedes.
        // "ab" gives [97,98] and empty text gives [].
        if (Text.size() > 1) Text += ",";
        Text += std::to_string(C);
    }
    return Text + "]";
}

std::string JsonString(const std::string& Text) {
    std::string Out = "\"";
    for (std::size_t i = 0; i < Text.size();) {
        const unsigned char C = static_cast<unsigned char>(Text[i]);
        if (C >= 0x80) {
            const std::size_t Length = Utf8CharacterLength(Text, i);
            // Only the bad byte is used up, so what follows is not lost: E2 followed by "A" gives
            // U+FFFD and then "A".
            if (Length == 0) {
                Out += "\xEF\xBF\xBD";  // U+FFFD for the byte alone
                ++i;
            } else {
                Out.append(Text, i, Length);
                i += Length;
            }
            continue;
        }
        ++i;
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C < 0x20 || C == 0x7F) {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\u%04x", C);
            Out += Escape;
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out + "\"";
}

std::string JsonFileName(const std::string& Name) {
    std::string Members = "\"file\":" + JsonString(Name);
    // U+FFFD hides which bytes a name really had, so a name that is not UTF-8 also gets its exact
    // codes. The result has no braces, as it is meant to sit inside an object.
    if (!IsUtf8(Name)) Members += ",\"fileBytes\":" + CodeArray(Name);
    return Members;
}

// The bytes are ε in UTF-8, so an empty sentence is still visible.
std::string SentenceText(const std::string& Sentence) { return Sentence.empty() ? "\xCE\xB5" : Sentence; }

std::string XmlAttribute(std::string_view Text) {
    std::string Out;
    for (std::size_t i = 0; i < Text.size();) {
        const unsigned char C = static_cast<unsigned char>(Text[i]);
        if (C >= 0x80) {
            // A 0 falls through to the \xHH form below, where a stray byte FF is written as \xFF.
            if (const std::size_t Length = XmlCharacterLength(Text, i)) {
                Out.append(Text.substr(i, Length));
                i += Length;
                continue;
            }
        }
        ++i;
        // These continues belong to the for loop, so a replaced character skips the code below.
        switch (C) {
            case '&': Out += "&amp;"; continue;
            case '<': Out += "&lt;"; continue;
            case '>': Out += "&gt;"; continue;
            case '"': Out += "&quot;"; continue;
            default: break;
        }
        // A tab or line feed is written as \x09 or \x0A because XML parsers turn raw ones in
        // attributes into spaces. The backslash is escaped too, which keeps it apart from these
        // escapes.
        if (C < 0x20 || C >= 0x7F || C == '\\') {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\x%02X", C);
            Out += Escape;
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out;
}
