// The table of pairs, round by round.
#include "model/pair_table.h"

#include <algorithm>

TPairTable MarkPairs(const TDfa& Dfa)
{
    TPairTable Table;
    const std::int32_t N = Dfa.StateCount();
    const int K = Dfa.SymbolCount();
    std::vector<std::uint8_t> Reached(static_cast<std::size_t>(N), 0);
    std::vector<std::int32_t> Queue;
    if (N > 0) {
        Reached[static_cast<std::size_t>(Dfa.Start)] = 1;
        Queue.push_back(Dfa.Start);
    }
    // Head walks Queue while the loop still appends to it, so states found on the way are expanded
    // too. T indexes Reached directly, so every target must be a real state.
    for (std::size_t Head = 0; Head < Queue.size(); ++Head)
        for (int c = 0; c < K; ++c) {
            const std::int32_t T = Dfa.Target(Queue[Head], c);
            if (!Reached[static_cast<std::size_t>(T)]) {
                Reached[static_cast<std::size_t>(T)] = 1;
                Queue.push_back(T);
            }
        }
    std::vector<std::int32_t> Live;
    // Going up through s leaves both lists ascending, so a < b gives Live[a] < Live[b] and the
    // marks come out with I < J.
    for (std::int32_t s = 0; s < N; ++s) (Reached[static_cast<std::size_t>(s)] ? Live : Table.Unreachable).push_back(s);

    // The round each pair was marked in, -1 while unmarked; by (i, j) of N x N.
    std::vector<std::int32_t> MarkedIn(static_cast<std::size_t>(N) * static_cast<std::size_t>(N), -1);
    // Only one half of the square is used: with N = 4, (3, 1) and (1, 3) both land in 1 * 4 + 3 =
    // 7.
    const auto Cell = [N](std::int32_t A, std::int32_t B) {
        if (A > B) std::swap(A, B);
        return static_cast<std::size_t>(A) * static_cast<std::size_t>(N) + static_cast<std::size_t>(B);
    };
    std::vector<TPairMark> Round;
    for (std::size_t a = 0; a < Live.size(); ++a)
        for (std::size_t b = a + 1; b < Live.size(); ++b)
            if (Dfa.Accepting[static_cast<std::size_t>(Live[a])] != Dfa.Accepting[static_cast<std::size_t>(Live[b])]) {
                MarkedIn[Cell(Live[a], Live[b])] = 0;
                Round.push_back({Live[a], Live[b], -1, 0, 0});
            }
    // Round 0 is stored even when it is empty; an empty later round ends the loop unstored.
    Table.Rounds.push_back(Round);
    for (int R = 1;; ++R) {
        Round.clear();
        for (std::size_t a = 0; a < Live.size(); ++a)
            for (std::size_t b = a + 1; b < Live.size(); ++b) {
                const std::int32_t I = Live[a], J = Live[b];
                if (MarkedIn[Cell(I, J)] >= 0) continue;
                for (int c = 0; c < K; ++c) {
                    const std::int32_t P = Dfa.Target(I, c), Q = Dfa.Target(J, c);
                    if (P == Q) continue;
                    const std::int32_t Mark = MarkedIn[Cell(P, Q)];
                    if (Mark < 0 || Mark >= R) continue;
                    Round.push_back({I, J, c, std::min(P, Q), std::max(P, Q)});
                    break;
                }
            }
        if (Round.empty()) break;
        // Entered only after the scan, so round R sees the marks of rounds 0 to R - 1 whatever the
        // order of pairs.
        for (const TPairMark& M : Round) MarkedIn[Cell(M.I, M.J)] = R;
        Table.Rounds.push_back(Round);
    }
    std::vector<std::uint8_t> Placed(static_cast<std::size_t>(N), 0);
    for (std::size_t a = 0; a < Live.size(); ++a) {
        if (Placed[static_cast<std::size_t>(Live[a])]) continue;
        std::vector<std::int32_t> Class{Live[a]};
        // Comparing with the least state is enough, because being unmarked is transitive once no
        // round adds a mark. If 0, 1 and 2 are live and only (0, 2) is unmarked, a = 0 gives {0,
        // 2} and places 2, a = 1 gives {1}, and a = 2 is skipped.
        for (std::size_t b = a + 1; b < Live.size(); ++b)
            if (MarkedIn[Cell(Live[a], Live[b])] < 0) {
                Class.push_back(Live[b]);
                Placed[static_cast<std::size_t>(Live[b])] = 1;
            }
        Table.Classes.push_back(std::move(Class));
    }
    return Table;
}
