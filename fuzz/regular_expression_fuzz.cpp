// Feeds arbitrary bytes to the expression reader. The first byte chooses the
// options (textbook union; an alphabet of the printable ASCII bytes or the
// expression's own symbols); the rest is the expression. A machine it gives
// must be minimal and complete, and the expression written from it must read
// back to the same machine; an error must name a position inside the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/regular_expression.h"

namespace {

void Check(bool Condition) {
    if (!Condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) return 0;
    const std::uint8_t Flags = Data[0];
    const std::string_view Expression(reinterpret_cast<const char*>(Data + 1), Size - 1);
    TExpressionOptions Options;
    Options.PlusUnion = Flags & 1;
    if (Flags & 2) Options.Alphabet = *SymbolsOfRangeText(" -~");
    Options.MaxStates = 2000;

    const std::optional<TExpressionError> Checked = CheckExpression(Expression, Options);
    const TExpressionResult Result = DfaOfExpression(Expression, Options);
    if (const auto* Error = std::get_if<TExpressionError>(&Result)) {
        Check(Error->What.starts_with("regex_error_"));
        Check(Error->Position == TExpressionError::NoPosition || Error->Position <= Expression.size());
        // The reader alone finds the same fault; the construction's own
        // errors come from well-formed expressions.
        if (Error->Position != TExpressionError::NoPosition)
            Check(Checked && Checked->Position == Error->Position && Checked->What == Error->What);
        else
            Check(!Checked);
        return 0;
    }
    Check(!Checked);
    const TDfa& Dfa = std::get<TDfa>(Result);
    Check(Dfa.StateCount() >= 1 && Dfa.Start == 0 && !Dfa.Symbols.empty());
    Check(Dfa.Next.size() == static_cast<std::size_t>(Dfa.StateCount()) * Dfa.Symbols.size());
    for (std::int32_t T : Dfa.Next) Check(T >= 0 && T < Dfa.StateCount());
    const TDfa Again = MinimiseDfa(Dfa);
    Check(Again.Next == Dfa.Next && Again.Accepting == Dfa.Accepting);

    TWriteOptions Write;
    Write.PlusUnion = Options.PlusUnion;
    Write.MaxLength = 20000;
    const std::optional<std::string> Text = ExpressionOfDfa(Dfa, Write);
    if (!Text) return 0;
    TExpressionOptions Back;
    Back.PlusUnion = Options.PlusUnion;
    Back.Alphabet = Dfa.Symbols;
    const TExpressionResult Read = DfaOfExpression(*Text, Back);
    Check(std::holds_alternative<TDfa>(Read));
    Check(std::get<TDfa>(Read).Next == Dfa.Next && std::get<TDfa>(Read).Accepting == Dfa.Accepting);
    return 0;
}
