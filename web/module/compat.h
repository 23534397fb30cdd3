// Included before every source of the module: what the standard library of
// emscripten's clang 14 (libc++ 14) lacks and the sources use. Nothing here
// changes a result: each stand-in gives what the standard says.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The plain form of to_chars for a double: the fewest significant digits
// that read back as the same value, written in fixed or scientific notation,
// whichever is shorter (fixed on a tie).
inline std::to_chars_result VostrelShortestDouble(char* First, char* Last, double Value) {
    using namespace std;
    std::string Out;
    if (Value != Value) {
        Out = std::signbit(Value) ? "-nan" : "nan";
    } else if (Value == __builtin_inf() || Value == -__builtin_inf()) {
        Out = Value < 0 ? "-inf" : "inf";
    } else if (Value == 0) {
        Out = std::signbit(Value) ? "-0" : "0";
    } else {
        // The shortest digits that read back as the value: at each length the
        // nearest decimal, or, where the value's neighbours lie at unequal
        // distances (next to a power of two), the one beside it.
        const bool Negative = Value < 0;
        const double Magnitude = Negative ? -Value : Value;
        std::string Digits;
        int Exponent = 0;
        auto ReadsBack = [&](const std::string& D, int E) {
            const std::string Text = D.substr(0, 1) + "." + D.substr(1) + "e" + std::to_string(E);
            return std::strtod(Text.c_str(), nullptr) == Magnitude;
        };
        for (int Precision = 1; Precision <= 17 && Digits.empty(); ++Precision) {
            char Text[40];
            std::snprintf(Text, sizeof Text, "%.*e", Precision - 1, Magnitude);
            std::string D;
            for (const char* C = Text; *C && *C != 'e'; ++C)
                if (*C >= '0' && *C <= '9') D += *C;
            const int E = std::atoi(std::strchr(Text, 'e') + 1);
            if (ReadsBack(D, E)) {
                Digits = D, Exponent = E;
                break;
            }
            // One unit up and one down in the last digit.
            std::string Up = D;
            int UpExponent = E;
            int At = static_cast<int>(Up.size()) - 1;
            while (At >= 0 && Up[At] == '9') Up[At--] = '0';
            if (At >= 0) ++Up[At];
            else Up = "1" + Up.substr(0, Up.size() - 1), ++UpExponent;
            std::string Down = D;
            int DownExponent = E;
            At = static_cast<int>(Down.size()) - 1;
            while (At >= 0 && Down[At] == '0') Down[At--] = '9';
            if (At >= 0) --Down[At];
            if (Down[0] == '0') Down = Down.substr(1) + "9", --DownExponent;
            if (ReadsBack(Up, UpExponent)) Digits = Up, Exponent = UpExponent;
            else if (ReadsBack(Down, DownExponent)) Digits = Down, Exponent = DownExponent;
        }
        while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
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
            if (Count - 1 <= Exponent) {
                // A whole number is written with its exact digits.
                char Whole[400];
                std::snprintf(Whole, sizeof Whole, "%.0f", Magnitude);
                Fixed += Whole;
            }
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

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std {
inline to_chars_result to_chars(char* First, char* Last, double Value) { return VostrelShortestDouble(First, Last, Value); }
}  // namespace std
#endif
