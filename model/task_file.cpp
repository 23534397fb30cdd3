/*
 * Turns task text into a checked TTask and back again. ReadTask splits the bytes into lines,
 * collects the key lines with their numbers, checks the values, and joins the statement;
 * BuildReference then makes the reference machine, which needs the alphabet and the plus-union
 * choice already in the task. The first problem found ends the reading and is returned with its
 * line. WriteTask is the reverse, and the symbol and base64 helpers come in pairs so that what one
 * writes the other reads.
 */
#include "model/task_file.h"
#include "model/nfa.h"

#include <charconv>
#include <vector>

#include "base/file_reading.h"
#include "model/machine.h"
#include "model/machine_records.h"
#include "model/minimization.h"
#include "model/task_reference.h"
#include "model/quiet_report.h"

namespace {

constexpr std::string_view FirstLine = "vostrel-task 1";
// A task is a few lines and perhaps an embedded machine of some thousand
// states; anything this large is not one.
constexpr std::uintmax_t MaxTaskFileSize = std::uintmax_t{64} << 20;

// A digit's position is its six-bit value: encoding indexes this text and decoding searches it.
// "=" is not in it, so padding has to be recognised apart.
constexpr std::string_view Base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The lines of the text, each without its LF or CR LF; a last line ending
// in LF is not followed by an empty one. Carriage returns at a line's end
// all go: a writer could not give them back, as it ends lines in LF.
std::vector<std::string_view> SplitLines(std::string_view Bytes) {
    std::vector<std::string_view> Lines;
    while (!Bytes.empty()) {
        std::size_t End = Bytes.find('\n');
        std::string_view Line = Bytes.substr(0, End);
        while (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
        Lines.push_back(Line);
        // Must come before the step below: npos + 1 wraps to 0, so nothing would be removed and
        // the loop would not end.
        if (End == std::string_view::npos) break;
        Bytes.remove_prefix(End + 1);
    }
    return Lines;
}

bool IsUtf8(std::string_view Text) {
    for (std::size_t i = 0; i < Text.size();) {
        const auto C = static_cast<unsigned char>(Text[i]);
        // The lead byte's top bits tell how many continuation bytes follow: 0xE2 >> 4 is 0xE, so
        // two. A continuation byte in the lead's place, such as 0x80, fits no pattern and gives
        // -1.
        int More = C < 0x80 ? 0 : (C >> 5) == 0x6 ? 1 : (C >> 4) == 0xE ? 2 : (C >> 3) == 0x1E ? 3 : -1;
        // 0xC0 and 0xC1 could only begin a two-byte spelling of an ASCII character, which UTF-8
        // forbids.
        if (More < 0 || (More == 1 && C < 0xC2)) return false;
        // Keeps the loop below inside the text: "E2 80" at the very end has i + 2 equal to the
        // size and is refused.
        if (More > 0 && i + static_cast<std::size_t>(More) >= Text.size()) return false;
        for (int k = 1; k <= More; ++k)
            if ((static_cast<unsigned char>(Text[i + k]) & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(More) + 1;
    }
    return true;
}

// Takes the whole text or nothing: "12x" fails because parsing stops before the end, and a number
// too big for long long fails through Error. Value is written only on success, so a default
// survives a refusal.
bool ParseNumber(std::string_view Text, int Lowest, int Highest, int& Value) {
    long long V = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() || V < Lowest || V > Highest)
        return false;
    Value = static_cast<int>(V);
    return true;
}

// Null when the loader hands back no records; BuildReference tests for that after each call.
std::shared_ptr<const TMachineRecords> LoadBytes(std::string_view Bytes) {
    TQuietReport Quiet;
    TMachineRecordsLoad Loaded = LoadMachineRecordsFromBytes(Bytes, Quiet);
    return std::shared_ptr<const TMachineRecords>(std::move(Loaded.Records));
}

struct TKeyLine {
    int Line = 0;
    std::string_view Value;
};

// What the key lines said, each with its line.
struct TKeys {
    TKeyLine Title, Regex, Machine, Alphabet, MaxStates, Length, PlusUnion, Nondeterministic;
    // The slot for a key, or null for an unknown one. A new key needs a field and a line here;
    // ReadTask then refuses duplicates of it by the slot's Line.
    TKeyLine* Find(std::string_view Key) {
        if (Key == "nondeterministic") return &Nondeterministic;
        if (Key == "title") return &Title;
        if (Key == "regex") return &Regex;
        if (Key == "machine") return &Machine;
        if (Key == "alphabet") return &Alphabet;
        if (Key == "max-states") return &MaxStates;
        if (Key == "length") return &Length;
        if (Key == "plus-union") return &PlusUnion;
        return nullptr;
    }
};

TTaskRead Malformed(int Line, std::string What) {
    TTaskRead Result;
    Result.Problem = {Line, std::move(What), {}};
    return Result;
}

// The reference from its key, checked against the alphabet; a problem is
// set when it cannot be built.
std::optional<TTaskProblem> BuildReference(const TKeys& Keys, TTask& Task) {
    // The expression, alphabet and plus-union setting are read from Task, not Keys, so ReadTask
    // must have filled them in before this call.
    if (Keys.Regex.Line > 0) {
        TExpressionReference Built = ReferenceFromExpression(Task.Expression, Task.Alphabet, Task.PlusUnion);
        if (!Built.Records) return TTaskProblem{Keys.Regex.Line, Built.Problem, Built.ErrorKey, Built.Limit};
        Task.Reference = std::move(Built.Records);
        return std::nullopt;
    }
    const int Line = Keys.Machine.Line;
    std::optional<std::string> Bytes = DecodeBase64(Keys.Machine.Value);
    if (!Bytes) return TTaskProblem{Line, "the machine is not base64 text", {}};
    std::shared_ptr<const TMachineRecords> Machine = LoadBytes(*Bytes);
    if (!Machine) return TTaskProblem{Line, "the machine file is damaged", {}};
    if (!Machine->IsComplete()) return TTaskProblem{Line, "the machine is incomplete", {}};
    if (!Task.AlphabetGiven) Task.Alphabet = Machine->Alphabet;
    // The given alphabet may be larger than the machine's but not smaller. The problem is put on
    // the later of the two lines, since that is where the contradiction appears.
    if (!(Machine->Alphabet - Task.Alphabet).IsEmpty())
        return TTaskProblem{std::max(Line, Keys.Alphabet.Line), "the machine reads symbols outside the alphabet", {}};
    // The bytes as they were embedded are kept, so WriteTask gives back the author's machine and
    // not the minimised one.
    Task.MachineBytes = std::move(*Bytes);
    Task.Reference = LoadBytes(MinimizeRecords(*Machine).Bytes);
    if (!Task.Reference) return TTaskProblem{Line, "the machine could not be minimised", {}};
    return std::nullopt;
}

}  // namespace

int TTask::ReferenceStates() const { return Reference ? Reference->StateCount() : 0; }

std::string TTaskProblem::Message() const {
    return Line > 0 ? "line " + std::to_string(Line) + ": " + What : What;
}

std::string TTaskProblem::Message(const std::function<std::string(const std::string&)>& Text) const {
    TTaskProblem Told = *this;
    // Replaces only the tail of a copy, so this problem keeps its key and can be told again in
    // another language. Without a key, or with one that does not end What, the plain message is
    // returned.
    if (!Key.empty() && What.ends_with(Key)) {
        std::string Reason = Text(Key);
        if (const std::size_t At = Reason.find("#max#"); At != std::string::npos)
            Reason.replace(At, 5, std::to_string(Limit));
        Told.What.replace(What.size() - Key.size(), Key.size(), Reason);
    }
    return Told.Message();
}

TTaskRead ReadTask(std::string_view Bytes) {
    // A byte-order mark, which some editors put before UTF-8 text, is not part of line 1.
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.remove_prefix(3);
    const std::vector<std::string_view> Lines = SplitLines(Bytes);
    const int LastLine = std::max<int>(1, static_cast<int>(Lines.size()));
    if (Lines.empty() || Lines[0] != FirstLine) return Malformed(1, "the first line is not \"vostrel-task 1\"");

    TKeys Keys;
    int TextLine = 0;
    for (std::size_t i = 1; i < Lines.size() && TextLine == 0; ++i) {
        const std::string_view Line = Lines[i];
        const int Number = static_cast<int>(i) + 1;
        if (Line.starts_with('#')) continue;
        if (Line == "text:") {
            TextLine = Number;
            break;
        }
        // Only the first ": " splits the line, so "title: Part 1: words" has the value "Part 1:
        // words". A colon without a space after it does not count.
        const std::size_t Colon = Line.find(": ");
        if (Colon == std::string_view::npos || Colon == 0) return Malformed(Number, "not a \"KEY: VALUE\" line");
        const std::string_view Key = Line.substr(0, Colon);
        TKeyLine* Slot = Keys.Find(Key);
        if (!Slot) return Malformed(Number, "unknown key \"" + std::string(Key) + "\"");
        if (Slot->Line > 0) return Malformed(Number, "\"" + std::string(Key) + "\" given twice");
        *Slot = {Number, Line.substr(Colon + 2)};
        // Asked after each key is stored, so the number reported is that of whichever of the two
        // came second.
        if (Keys.Regex.Line > 0 && Keys.Machine.Line > 0) return Malformed(Number, "both regex and machine given");
    }

    // Values are checked only now because keys may come in any order. The checks run in a fixed
    // order, so with several bad values the one reported need not be the topmost.
    TTask Task;
    if (Keys.Title.Line > 0) {
        if (Keys.Title.Value.empty()) return Malformed(Keys.Title.Line, "the title is empty");
        if (!IsUtf8(Keys.Title.Value)) return Malformed(Keys.Title.Line, "the title is not UTF-8 text");
        Task.Title = Keys.Title.Value;
    }
    // A key that is absent leaves the default of TTask in place, here 0 for no limit.
    if (Keys.MaxStates.Line > 0 && !ParseNumber(Keys.MaxStates.Value, 1, 1000000000, Task.MaxStates))
        return Malformed(Keys.MaxStates.Line, "max-states is not a whole number from 1 up");
    if (Keys.Length.Line > 0 && !ParseNumber(Keys.Length.Value, 1, 30, Task.Length))
        return Malformed(Keys.Length.Line, "length is not a whole number from 1 to 30");
    if (Keys.Nondeterministic.Line > 0) {
        if (Keys.Nondeterministic.Value != "allowed")
            return Malformed(Keys.Nondeterministic.Line, "nondeterministic takes only \"allowed\"");
        Task.NondeterministicAllowed = true;
    }
    if (Keys.PlusUnion.Line > 0) {
        if (Keys.PlusUnion.Value != "yes" && Keys.PlusUnion.Value != "no")
            return Malformed(Keys.PlusUnion.Line, "plus-union is neither yes nor no");
        Task.PlusUnion = Keys.PlusUnion.Value == "yes";
    }
    if (Keys.Alphabet.Line > 0) {
        std::optional<TSymbolSet> Symbols = ParseSymbols(Keys.Alphabet.Value);
        if (!Symbols) return Malformed(Keys.Alphabet.Line, "the alphabet has a range that runs downwards");
        if (Symbols->IsEmpty()) return Malformed(Keys.Alphabet.Line, "the alphabet is empty");
        Task.Alphabet = *Symbols;
        Task.AlphabetGiven = true;
    }

    // What is missing is told where the keys end.
    const int KeysEnd = TextLine > 0 ? TextLine : LastLine;
    if (Keys.Title.Line == 0) return Malformed(KeysEnd, "no title");
    // Tests the lines and not the values: an empty expression is still a reference.
    if (Keys.Regex.Line == 0 && Keys.Machine.Line == 0) return Malformed(KeysEnd, "no reference (regex or machine)");
    if (Keys.Regex.Line > 0 && !Task.AlphabetGiven) return Malformed(KeysEnd, "no alphabet (needed with regex)");
    if (TextLine == 0) return Malformed(LastLine, "no \"text:\" line");

    for (std::size_t i = static_cast<std::size_t>(TextLine); i < Lines.size(); ++i) {
        if (!IsUtf8(Lines[i])) return Malformed(static_cast<int>(i) + 1, "the statement is not UTF-8 text");
        // The line feed goes between lines and not after the last; WriteTask puts the final one
        // back.
        if (i > static_cast<std::size_t>(TextLine)) Task.Statement += '\n';
        Task.Statement += Lines[i];
    }
    Task.Expression = Keys.Regex.Value;
    try {
        if (std::optional<TTaskProblem> Problem = BuildReference(Keys, Task)) {
            TTaskRead Result;
            Result.Problem = std::move(*Problem);
            return Result;
        }
        // Only a machine without an alphabet key can get here with an empty alphabet: a given one
        // was checked above, and regex requires one. Hence the machine's line.
        if (Task.Alphabet.IsEmpty()) return Malformed(Keys.Machine.Line, "the alphabet is empty");
    } catch (const std::bad_alloc&) {
        // One of the two is 0, as giving both was refused, so the sum is the line of the one that
        // was given.
        return Malformed(Keys.Regex.Line + Keys.Machine.Line, "the reference needs more memory than there is");
    } catch (const TTooManySubsets& Error) {
        return Malformed(Keys.Machine.Line, std::string("the machine: ") + Error.what());
    }
    TTaskRead Result;
    Result.Task = std::move(Task);
    return Result;
}

TTaskRead LoadTaskFile(const std::string& FileName) {
    TFileContent Content = ReadRegularFile(FileName, MaxTaskFileSize);
    switch (Content.Status) {
        case TReadStatus::Ok:
            return ReadTask(Content.Bytes);
        case TReadStatus::Missing:
            return Malformed(0, "no such file");
        case TReadStatus::TooLarge:
            return Malformed(0, "the file is too large for a task");
        case TReadStatus::Unreadable:
            // Leaves the switch for the general message at the end.
            break;
    }
    return Malformed(0, "the file could not be read");
}

std::string WriteTask(const TTask& Task) {
    std::string Title = Task.Title;
    // A line break in the title would start a new line in the key section, and the rest of the
    // title would be read as a key.
    for (char& C : Title)
        if (C == '\n' || C == '\r') C = ' ';
    std::string Text = std::string(FirstLine) + "\ntitle: " + Title + "\n";
    // An empty expression is a reference too (the empty sentence alone); only
    // a task made from a machine has machine bytes.
    if (!Task.Expression.empty() || Task.MachineBytes.empty())
        Text += "regex: " + Task.Expression + "\n";
    else
        Text += "machine: " + EncodeBase64(Task.MachineBytes) + "\n";
    // This and the next three keys are left out when they hold their defaults, which is what
    // ReadTask assumes for a missing key.
    if (Task.AlphabetGiven) Text += "alphabet: " + SymbolsText(Task.Alphabet) + "\n";
    if (Task.PlusUnion) Text += "plus-union: yes\n";
    if (Task.MaxStates > 0) Text += "max-states: " + std::to_string(Task.MaxStates) + "\n";
    if (Task.NondeterministicAllowed) Text += "nondeterministic: allowed\n";
    Text += "length: " + std::to_string(Task.Length) + "\ntext:\n";
    // SplitLines adds no empty line for this closing line feed, so the statement does not grow
    // with each round of writing and reading.
    if (!Task.Statement.empty()) Text += Task.Statement + "\n";
    return Text;
}

// Works in two passes: escapes are resolved first, then ranges are looked for among the resulting
// items. Empty text gives an empty set, which ReadTask refuses itself; nullopt means a downward
// range.
std::optional<TSymbolSet> ParseSymbols(std::string_view Text) {
    TSymbolSet Symbols;
    // Each symbol with whether it was escaped, so "\-" is never a range.
    std::vector<std::pair<unsigned char, bool>> Items;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // A backslash at the very end has nothing to escape and stands for itself.
        if (Text[i] == '\\' && i + 1 < Text.size())
            Items.emplace_back(static_cast<unsigned char>(Text[++i]), true);
        else
            Items.emplace_back(static_cast<unsigned char>(Text[i]), false);
    }
    for (std::size_t i = 0; i < Items.size(); ++i) {
        // A dash makes a range only with an item on both sides, so in "-a" and "a-" it is a plain
        // symbol. In "a-cx" the first three items become a range, i moves past them, and x is
        // included alone.
        if (i + 2 < Items.size() && Items[i + 1] == std::pair<unsigned char, bool>{'-', false}) {
            // Equal ends pass: "a-a" is just a.
            if (Items[i + 2].first < Items[i].first) return std::nullopt;
            Symbols |= TSymbolSet::Range(Items[i].first, Items[i + 2].first);
            i += 2;
        } else {
            Symbols.Include(Items[i].first);
        }
    }
    return Symbols;
}

// Writes the set so that ParseSymbols reads the same set back: a, b, c and x become "a-cx".
// Backslash and dash are escaped even as the ends of a range, or they would be taken for syntax.
std::string SymbolsText(const TSymbolSet& Symbols) {
    std::string Text;
    auto Put = [&](unsigned char C) {
        if (C == '\\' || C == '-') Text += '\\';
        Text += static_cast<char>(C);
    };
    for (unsigned C = 0; C < 256;) {
        if (!Symbols.Contains(static_cast<unsigned char>(C))) {
            ++C;
            continue;
        }
        unsigned Last = C;
        while (Last + 1 < 256 && Symbols.Contains(static_cast<unsigned char>(Last + 1))) ++Last;
        Put(static_cast<unsigned char>(C));
        // Two neighbours are written side by side, "ab"; the dash starts at three codes.
        if (Last >= C + 2) Text += '-';
        if (Last > C) Put(static_cast<unsigned char>(Last));
        C = Last + 1;
    }
    // A carriage return at the end would be read as part of the line's
    // end: it goes first, escaped. (Codes ascend, so it ends the last run:
    // a range "x-CR" becomes "x-" and the code before it.)
    if (!Text.empty() && Text.back() == '\r') {
        Text.pop_back();
        // Only codes below the carriage return can stand before it, so a dash here is the range
        // sign and never a symbol. For codes 9 to 13 the range is closed with 12, and 13 moves to
        // the front.
        if (!Text.empty() && Text.back() == '-') Text += static_cast<char>('\r' - 1);
        Text.insert(0, "\\\r");
    }
    return Text;
}

std::string EncodeBase64(std::string_view Bytes) {
    std::string Text;
    // Four digits for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    Text.reserve((Bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < Bytes.size(); i += 3) {
        // The first byte goes to the top of the 24 bits and missing bytes stay zero. A lone "A"
        // (0x41) makes 0x410000, whose first two digits are both 16, so the text is "QQ==".
        std::uint32_t Group = static_cast<unsigned char>(Bytes[i]) << 16;
        if (i + 1 < Bytes.size()) Group |= static_cast<unsigned char>(Bytes[i + 1]) << 8;
        if (i + 2 < Bytes.size()) Group |= static_cast<unsigned char>(Bytes[i + 2]);
        Text += Base64Digits[(Group >> 18) & 63];
        Text += Base64Digits[(Group >> 12) & 63];
        Text += i + 1 < Bytes.size() ? Base64Digits[(Group >> 6) & 63] : '=';
        Text += i + 2 < Bytes.size() ? Base64Digits[Group & 63] : '=';
    }
    return Text;
}

// The whole text must be base64: a space or line break inside it is refused. Empty text decodes to
// an empty string, not to nullopt.
std::optional<std::string> DecodeBase64(std::string_view Text) {
    // Also what keeps Text[i + k] within bounds in the loop below.
    if (Text.size() % 4 != 0) return std::nullopt;
    std::string Bytes;
    Bytes.reserve(Text.size() / 4 * 3);
    for (std::size_t i = 0; i < Text.size(); i += 4) {
        std::uint32_t Group = 0;
        int Padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char C = Text[i + k];
            std::size_t Digit = Base64Digits.find(C);
            // Padding only at the very end, and at most two.
            if (C == '=' && i + 4 == Text.size() && k >= 2) {
                ++Padding;
                // Counts as six zero bits, so the real digits still end up at the top of the
                // group.
                Digit = 0;
            } else if (Digit == std::string_view::npos || Padding > 0) {
                // Reached by a foreign character, by "=" in a wrong place, and by a digit after
                // padding, as in "QQ=A".
                return std::nullopt;
            }
            Group = Group << 6 | static_cast<std::uint32_t>(Digit);
        }
        // Each "=" drops one byte from the end: "QQ==" gives 0x410000 with Padding 2, so only 0x41
        // is kept. Four digits fill 24 bits at most, so the top byte needs no mask.
        Bytes += static_cast<char>(Group >> 16);
        if (Padding < 2) Bytes += static_cast<char>(Group >> 8 & 0xFF);
        if (Padding < 1) Bytes += static_cast<char>(Group & 0xFF);
    }
    return Bytes;
}
