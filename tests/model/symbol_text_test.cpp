/*
 * Compares the compact text of symbol sets with a table of expected texts, where runs of three or
 * more neighbouring codes shrink to their ends around a dash.
 */
#include "model/symbol_text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The three UTF-8 bytes of the en dash, not the ASCII hyphen.
const std::string Dash = "\xE2\x80\x93";

TEST(CompactSymbolText, RunsOfThreeOrMoreReadAsRanges) {
    std::string Every;
    // The counter is an int because an 8-bit one would wrap and never reach 256.
    for (int C = 0; C < 256; ++C) Every += static_cast<char>(C);
    const struct {
        std::string Symbols, Text;
    } Cases[] = {
        {"", ""},
        {"a", "a"},
        {"ab", "ab"},                                       // a pair stays a pair
        {"abc", "a" + Dash + "c"},
        {"bcdefghijklmnopqrstuvwxyz", "b" + Dash + "z"},
        {"0123456789", "0" + Dash + "9"},
        {"ACEG", "ACEG"},                                   // no run
        {"abdefxy", "ab" + std::string("d") + Dash + "fxy"},
        {"01abcXYZ", "01X" + Dash + "Za" + Dash + "c"},        // by code: upper case first
        {"9:;", "9" + Dash + ";"},                          // runs follow codes, not classes
        {Every, std::string(1, '\0') + Dash + std::string(1, '\xff')},
        {std::string("\xfd\xfe\xff", 3), "\xfd" + Dash + "\xff"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(CompactSymbolText(TSymbolSet::FromText(C.Symbols)), C.Text) << C.Symbols;
}

}  // namespace
