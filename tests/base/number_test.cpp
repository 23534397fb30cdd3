/*
 * Runs ParseInteger over a table of texts: one whole number that fits an int, with at most one
 * sign and blanks around it, is read, and anything else gives 0.
 */
#include "base/number.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseInteger, ReadsOneSignedWholeNumberAndAnythingElseAsZero) {
    const struct {
        const char* Text;
        int Value;
    } Cases[] = {
        {"10", 10},     {"-30", -30},         {"+45", 45},   {" 60 ", 60},        {"\t7\t", 7},
        {"2147483647", 2147483647},           {"-2147483648", -2147483647 - 1},  {"0", 0},
        {"", 0},        {"   ", 0},           {"abc", 0},    {"12x", 0},          {"1.5", 0},
        {"+-5", 0},     {"-+5", 0},           {"--5", 0},    {"++5", 0},          {"+", 0},
        {"-", 0},       {"1 2", 0},           {"2147483648", 0},                 {"99999999999", 0},
        {"- 5", 0},     {"0x10", 0},
    };
    // The quotes in the message make blanks visible when a case fails.
    for (const auto& C : Cases) EXPECT_EQ(ParseInteger(C.Text), C.Value) << '"' << C.Text << '"';
}

}  // namespace
