// atan, sin and cos for the module, rounded correctly. The machine's angles
// and the positions turned from them are stored in files and printed; the
// native programs get them from glibc, whose results are the correctly
// rounded ones in all but the rarest cases, while emscripten's library (musl)
// may miss by one unit in the last place. Computing in double-double (about
// 106 bits) and rounding once gives the same bytes as the native programs.
#include <cmath>
#include <cstdint>

#ifndef VOSTREL_EXACT_MATH_PREFIX
#define VOSTREL_EXACT_MATH_PREFIX
#endif
#define VOSTREL_CAT2(A, B) A##B
#define VOSTREL_CAT(A, B) VOSTREL_CAT2(A, B)
#define VOSTREL_NAME(N) VOSTREL_CAT(VOSTREL_EXACT_MATH_PREFIX, N)

namespace {

struct TDd {
    double Hi, Lo;
};

inline TDd QuickTwoSum(double A, double B) {
    const double S = A + B;
    return {S, B - (S - A)};
}
inline TDd TwoSum(double A, double B) {
    const double S = A + B;
    const double V = S - A;
    return {S, (A - (S - V)) + (B - V)};
}
// Dekker's product: exact without a fused multiply-add.
inline void Split(double A, double& H, double& L) {
    const double T = 134217729.0 * A;
    H = T - (T - A);
    L = A - H;
}
inline TDd TwoProd(double A, double B) {
    const double P = A * B;
    double AH, AL, BH, BL;
    Split(A, AH, AL);
    Split(B, BH, BL);
    return {P, ((AH * BH - P) + AH * BL + AL * BH) + AL * BL};
}
inline TDd Add(TDd A, TDd B) {
    TDd S = TwoSum(A.Hi, B.Hi);
    const TDd T = TwoSum(A.Lo, B.Lo);
    S.Lo += T.Hi;
    S = QuickTwoSum(S.Hi, S.Lo);
    S.Lo += T.Lo;
    return QuickTwoSum(S.Hi, S.Lo);
}
inline TDd Neg(TDd A) { return {-A.Hi, -A.Lo}; }
inline TDd Mul(TDd A, TDd B) {
    TDd P = TwoProd(A.Hi, B.Hi);
    P.Lo += A.Hi * B.Lo + A.Lo * B.Hi;
    return QuickTwoSum(P.Hi, P.Lo);
}
inline TDd MulD(TDd A, double B) {
    TDd P = TwoProd(A.Hi, B);
    P.Lo += A.Lo * B;
    return QuickTwoSum(P.Hi, P.Lo);
}
inline TDd Div(TDd A, TDd B) {
    const double Q1 = A.Hi / B.Hi;
    TDd R = Add(A, Neg(MulD(B, Q1)));
    const double Q2 = R.Hi / B.Hi;
    R = Add(R, Neg(MulD(B, Q2)));
    const double Q3 = R.Hi / B.Hi;
    return Add(QuickTwoSum(Q1, Q2), TDd{Q3, 0});
}

// 1/n! for n = 0 .. 31, in double-double, worked out once.
const TDd* InverseFactorials() {
    static TDd Table[32];
    static bool Made = false;
    if (!Made) {
        Table[0] = {1, 0};
        for (int N = 1; N < 32; ++N) Table[N] = Div(Table[N - 1], TDd{static_cast<double>(N), 0});
        Made = true;
    }
    return Table;
}

// sin and cos of a reduced argument, |R| <= pi/4, by their series in Horner's
// form: the terms left out are below 2^-120 of the result.
void SinCosSeries(TDd R, TDd& Sin, TDd& Cos) {
    const TDd* F = InverseFactorials();
    const TDd R2 = Mul(R, R);
    constexpr int Terms = 14;
    TDd S{0, 0}, C{0, 0};
    for (int K = Terms; K >= 1; --K) {
        const TDd SK = K % 2 ? Neg(F[2 * K + 1]) : F[2 * K + 1];
        const TDd CK = K % 2 ? Neg(F[2 * K]) : F[2 * K];
        S = Add(Mul(S, R2), SK);
        C = Add(Mul(C, R2), CK);
    }
    Sin = Add(R, Mul(Mul(S, R2), R));
    Cos = Add(TDd{1, 0}, Mul(C, R2));
}

// The last answers, by argument: a drawing asks for the same few angles over
// and over (every transition's, at every redraw).
struct TMemo {
    static constexpr int Size = 4096;
    std::uint64_t Key[Size];
    double Value[Size];
    bool Used[Size] = {};
    static std::uint64_t Bits(double X) {
        std::uint64_t B;
        __builtin_memcpy(&B, &X, sizeof B);
        return B;
    }
    static int Slot(std::uint64_t B) { return static_cast<int>((B ^ (B >> 29) ^ (B >> 43)) & (Size - 1)); }
    bool Find(double X, double& Out) const {
        const std::uint64_t B = Bits(X);
        const int I = Slot(B);
        if (!Used[I] || Key[I] != B) return false;
        Out = Value[I];
        return true;
    }
    double Keep(double X, double Result) {
        const std::uint64_t B = Bits(X);
        const int I = Slot(B);
        Key[I] = B, Value[I] = Result, Used[I] = true;
        return Result;
    }
};
TMemo SinMemo, CosMemo, AtanMemo;

// X - N pi/2 in double-double, with pi/2 in four parts of which the first
// three have 33 bits, so each N * part is exact for |N| < 2^20.
constexpr double Pio2_1 = 1.57079632673412561417e+00;
constexpr double Pio2_2 = 6.07710050630396597660e-11;
constexpr double Pio2_3 = 2.02226624871116645580e-21;
constexpr double Pio2_3t = 8.47842766036889956997e-32;
constexpr double TwoOverPi = 6.36619772367581382433e-01;
constexpr double Limit = 1.5e6;

bool Reduce(double X, TDd& R, int& Quadrant) {
    if (!(std::fabs(X) < Limit)) return false;
    const double N = std::nearbyint(X * TwoOverPi);
    TDd Sum = TwoSum(X, -N * Pio2_1);
    Sum = Add(Sum, TDd{-N * Pio2_2, 0});
    Sum = Add(Sum, TDd{-N * Pio2_3, 0});
    Sum = Add(Sum, TDd{-N * Pio2_3t, 0});
    R = Sum;
    Quadrant = static_cast<int>(static_cast<std::int64_t>(N) & 3);
    return true;
}

void SinCosDd(double X, TDd& Sin, TDd& Cos) {
    TDd R;
    int Q = 0;
    Reduce(X, R, Q);
    TDd S, C;
    SinCosSeries(R, S, C);
    switch (Q) {
    case 0: Sin = S, Cos = C; break;
    case 1: Sin = C, Cos = Neg(S); break;
    case 2: Sin = Neg(S), Cos = Neg(C); break;
    default: Sin = Neg(C), Cos = S; break;
    }
}

inline double Rounded(TDd A) { return A.Hi + A.Lo; }

}  // namespace

extern "C" {
#ifndef VOSTREL_EXACT_MATH_PREFIX_SET
// musl's own large-argument path, for angles no drawing has.
int __rem_pio2(double X, double* Y);
double __sin(double X, double Y, int IY);
double __cos(double X, double Y);
#endif

double VOSTREL_NAME(sin)(double X) {
    if (std::isnan(X) || std::isinf(X)) return X - X;
    if (X == 0) return X;
#ifndef VOSTREL_EXACT_MATH_PREFIX_SET
    if (!(std::fabs(X) < Limit)) {
        double Y[2];
        switch (__rem_pio2(X, Y) & 3) {
        case 0: return __sin(Y[0], Y[1], 1);
        case 1: return __cos(Y[0], Y[1]);
        case 2: return -__sin(Y[0], Y[1], 1);
        default: return -__cos(Y[0], Y[1]);
        }
    }
#else
    if (!(std::fabs(X) < Limit)) return std::sin(X);
#endif
    if (std::fabs(X) < 1e-26) return X;
    double Known;
    if (SinMemo.Find(X, Known)) return Known;
    TDd S, C;
    SinCosDd(X, S, C);
    return SinMemo.Keep(X, Rounded(S));
}

double VOSTREL_NAME(cos)(double X) {
    if (std::isnan(X) || std::isinf(X)) return X - X;
#ifndef VOSTREL_EXACT_MATH_PREFIX_SET
    if (!(std::fabs(X) < Limit)) {
        double Y[2];
        switch (__rem_pio2(X, Y) & 3) {
        case 0: return __cos(Y[0], Y[1]);
        case 1: return -__sin(Y[0], Y[1], 1);
        case 2: return -__cos(Y[0], Y[1]);
        default: return __sin(Y[0], Y[1], 1);
        }
    }
#else
    if (!(std::fabs(X) < Limit)) return std::cos(X);
#endif
    double Known;
    if (CosMemo.Find(X, Known)) return Known;
    TDd S, C;
    SinCosDd(X, S, C);
    return CosMemo.Keep(X, Rounded(C));
}

double VOSTREL_NAME(atan)(double X) {
    if (std::isnan(X)) return X;
    const TDd HalfPi{1.5707963267948966, 6.123233995736766e-17};
    const double A = std::fabs(X);
    const double Sign = X < 0 ? -1.0 : 1.0;
    if (A > 0x1p60) return Sign * Rounded(Add(HalfPi, TDd{-1.0 / A, 0}));
    if (A < 0x1p-30) return X;
    double Known;
    if (AtanMemo.Find(X, Known)) return Known;
    // A first guess from asin, then Newton's steps on sin y - a cos y = 0.
    TDd Y{std::asin(A / std::sqrt(1 + A * A)), 0};
    if (A > 1) Y = Add(HalfPi, TDd{-std::asin(1 / std::sqrt(1 + A * A)), 0});
    for (int Step = 0; Step < 2; ++Step) {
        TDd S, C;
        SinCosDd(Y.Hi, S, C);
        // The step from Y.Hi, with Y.Lo carried: sin and cos at Y.Hi + Y.Lo.
        const TDd SY = Add(S, MulD(C, Y.Lo));
        const TDd CY = Add(C, Neg(MulD(S, Y.Lo)));
        const TDd F = Add(SY, Neg(MulD(CY, A)));
        const TDd D = Add(CY, MulD(SY, A));
        Y = Add(Y, Neg(Div(F, D)));
    }
    return AtanMemo.Keep(X, Sign * Rounded(Y));
}
}
