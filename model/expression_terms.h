// Expression terms for the writer: hash-consed (equal terms are one node, so
// comparing is comparing numbers) and simplified as they are made. In Plain
// form only the rules for the empty language and the empty sentence apply,
// which is what a textbook elimination writes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/symbol_set.h"

using TTermId = std::int32_t;

// Text lengths add up without overflow: past 2^62 a length only says "too long".
constexpr std::uint64_t HugeLength = std::uint64_t{1} << 62;
inline std::uint64_t AddLengths(std::uint64_t A, std::uint64_t B) { return A + B < HugeLength ? A + B : HugeLength; }

class TTerms {
public:
    TTerms(bool Plain, bool PlusUnion, const TSymbolSet& Alphabet);

    TTermId Nothing() const { return 0; }  // the empty language
    TTermId Epsilon() const { return 1; }  // the empty sentence
    TTermId Symbols(const TSymbolSet& Set);
    TTermId Union(TTermId A, TTermId B);
    TTermId Concat(TTermId A, TTermId B);
    TTermId Star(TTermId A);

    // The length of the printed term (saturating), known without printing.
    std::uint64_t Length(TTermId T) const { return Nodes[T].Length; }
    // Terms inside terms, counting this one: bounds the printing's recursion.
    std::int32_t Depth(TTermId T) const { return Nodes[T].Depth; }
    // Groups nested in the printed term ("(a(b)?)*" two, "()" one), which
    // is what the reader counts.
    std::int32_t Nesting(TTermId T) const { return Nodes[T].Nesting; }
    std::string Print(TTermId T) const;

private:
    enum TKind : std::uint8_t { kNothing, kEpsilon, kSet, kConcat, kUnion, kStar };
    struct TNode {
        TKind Kind;
        TSymbolSet Set;
        std::vector<TTermId> Kids;
        bool Nullable = false;
        std::uint64_t Length = 0;
        std::int32_t Depth = 1;
        std::int32_t Nesting = 0;
    };
    bool Plain, PlusUnion;
    TSymbolSet Alphabet;
    std::vector<TNode> Nodes;
    std::unordered_map<std::string, TTermId> Index;
    // Factoring tries many regroupings, and each try asks for the union of
    // the same smaller groups again: asked once, remembered.
    std::unordered_map<std::string, TTermId> Unions;

    TTermId Make(TKind Kind, std::vector<TTermId> Kids, const TSymbolSet& Set = {});
    TTermId UnionOf(std::vector<TTermId> Alternatives);
    TTermId Factored(std::vector<TTermId> Rest, bool HasEpsilon);
    TTermId ConcatOf(const std::vector<TTermId>& Parts);
    bool Factor(std::vector<TTermId>& Alternatives, bool Prefix);
    // X*, when T is X X*; else -1.
    TTermId PlusStar(TTermId T) const;
    TTermId StarredBy(TTermId Star, const std::vector<TTermId>& Before, std::size_t End) const;

    std::uint64_t Measure(const TNode& Node) const;
    std::int32_t MeasureNesting(const TNode& Node) const;
    std::uint64_t SetLength(const TSymbolSet& Set) const;
    std::uint64_t ItemLength(TTermId T) const;  // inside a concatenation
    std::uint64_t AtomLength(TTermId T) const;  // before a postfix operator
    bool NeedsParensInConcat(TTermId T) const;
    bool NeedsParensAsAtom(TTermId T) const;
    std::size_t PlusAt(const std::vector<TTermId>& Parts, std::size_t i) const;
    void PrintTo(TTermId T, std::string& Out) const;
    void PrintSet(const TSymbolSet& Set, std::string& Out) const;
    void PrintItem(TTermId T, std::string& Out) const;
    void PrintAtom(TTermId T, std::string& Out) const;
};
