#include "base/number.h"

#include <charconv>
#include <cstdint>
#include <system_error>

int ParseInteger(std::string_view Text) {
    const auto First = Text.find_first_not_of(" \t");
    if (First == std::string_view::npos) return 0;
    Text = Text.substr(First, Text.find_last_not_of(" \t") + 1 - First);
    // from_chars takes a minus but no plus; a sign after the plus ("+-5")
    // is a second sign, not a number.
    if (Text.front() == '+') {
        Text.remove_prefix(1);
        if (Text.empty() || Text.front() == '+' || Text.front() == '-') return 0;
    }
    std::int32_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc() || End != Text.data() + Text.size()) return 0;
    return Value;
}
