// Included before every source of the module: what the standard library of
// emscripten's clang 14 (libc++ 14) lacks and the sources use. Nothing here
// changes a result: each stand-in gives what the standard says.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std {

// The plain form of to_chars for a double: the fewest significant digits
// that read back as the same value, written in fixed or scientific notation,
// whichever is shorter (fixed on a tie).
inline to_chars_result to_chars(char* First, char* Last, double Value) {
    std::string Out;
    if (Value != Value) {
        Out = std::signbit(Value) ? "-nan" : "nan";
    } else if (Value == __builtin_inf() || Value == -__builtin_inf()) {
        Out = Value < 0 ? "-inf" : "inf";
    } else if (Value == 0) {
        Out = std::signbit(Value) ? "-0" : "0";
    } else {
        char Text[40];
        int Precision = 1;
        for (; Precision <= 17; ++Precision) {
            std::snprintf(Text, sizeof Text, "%.*e", Precision - 1, Value);
            if (std::strtod(Text, nullptr) == Value) break;
        }
        // Text: [-]d[.ddd]e[+-]xx
        std::string Mantissa(Text, std::strchr(Text, 'e'));
        const int Exponent = std::atoi(std::strchr(Text, 'e') + 1);
        const bool Negative = Mantissa[0] == '-';
        std::string Digits;
        for (char C : Mantissa)
            if (C >= '0' && C <= '9') Digits += C;
        const std::string Sign = Negative ? "-" : "";
        std::string Scientific = Sign + Digits.substr(0, 1);
        if (Digits.size() > 1) Scientific += "." + Digits.substr(1);
        char ExponentText[8];
        std::snprintf(ExponentText, sizeof ExponentText, "e%c%02d", Exponent < 0 ? '-' : '+',
                      Exponent < 0 ? -Exponent : Exponent);
        Scientific += ExponentText;
        std::string Fixed = Sign;
        const int Count = static_cast<int>(Digits.size());
        if (Exponent >= 0) {
            if (Count - 1 <= Exponent)
                Fixed += Digits + std::string(static_cast<std::size_t>(Exponent - (Count - 1)), '0');
            else
                Fixed += Digits.substr(0, static_cast<std::size_t>(Exponent + 1)) + "." +
                         Digits.substr(static_cast<std::size_t>(Exponent + 1));
        } else {
            Fixed += "0." + std::string(static_cast<std::size_t>(-Exponent - 1), '0') + Digits;
        }
        Out = Fixed.size() <= Scientific.size() ? Fixed : Scientific;
    }
    if (Out.size() > static_cast<std::size_t>(Last - First)) return {Last, errc::value_too_large};
    std::memcpy(First, Out.data(), Out.size());
    return {First + Out.size(), errc()};
}

}  // namespace std
#endif
