#include "interop/jff_file.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "base/file_reading.h"
#include "layout/machine_layout.h"

namespace {

struct TJffState {
    int Id = 0;
    double X = 0, Y = 0;
    bool HasPosition = false;
    bool Initial = false;
    bool Final = false;
};

struct TJffTransition {
    int From = 0, To = 0;
    unsigned char Symbol = 0;
    bool Empty = false;  // reads nothing
};

struct TJffAutomaton {
    std::vector<TJffState> States;
    std::vector<TJffTransition> Transitions;
};

constexpr double MaxCoordinate = 1'000'000;  // model units; a file's are clamped to this

class TJffParser {
public:
    explicit TJffParser(std::string_view Bytes)
        : Xml(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size()))) {}

    bool Parse(TJffAutomaton& Out, std::string& Error) {
        if (!NextElement() || Xml.name() != QLatin1String("structure")) {
            if (!Problem.empty() || (Xml.hasError() && Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError))
                return Fail(Why(), Error);
            return Fail("the file is not an automaton file (no <structure> element)", Error);
        }
        bool TypeSeen = false;
        while (NextChild()) {
            const QString Name = Xml.name().toString();
            if (Name == QLatin1String("type")) {
                QString Type;
                if (!Text(Type)) return Fail(Why(), Error);
                if (Type.trimmed() != QLatin1String("fa"))
                    return Fail("only finite automata (type \"fa\") are read, not \"" + Type.trimmed().toStdString() +
                                    "\"",
                                Error);
                TypeSeen = true;
            } else if (Name == QLatin1String("automaton")) {
                while (NextChild())
                    if (!Item(Out, Error)) return false;
                if (Failed()) return Fail(Why(), Error);
            } else if (!Item(Out, Error)) {
                return false;
            }
        }
        if (Failed()) return Fail(Why(), Error);
        if (!TypeSeen) return Fail("the file does not say which kind of automaton it holds (no <type>)", Error);
        return true;
    }

private:
    QXmlStreamReader Xml;
    std::string Problem;

    bool Failed() const { return !Problem.empty() || Xml.hasError(); }
    std::string Why() const {
        if (!Problem.empty()) return Problem;
        return "the XML is damaged at line " + std::to_string(Xml.lineNumber()) + ": " +
               Xml.errorString().toStdString();
    }
    static bool Fail(const std::string& Message, std::string& Error) {
        Error = Message;
        return false;
    }

    // Refuses what could expand: a document type (and with it any entity
    // declaration) and references to entities.
    bool Guard() {
        if (Xml.tokenType() == QXmlStreamReader::DTD) {
            Problem = "the file declares a document type, which is not read";
            return false;
        }
        if (Xml.tokenType() == QXmlStreamReader::EntityReference) {
            Problem = "the file refers to an entity, which is not read";
            return false;
        }
        return true;
    }

    bool NextElement() {
        while (!Xml.atEnd()) {
            Xml.readNext();
            if (!Guard()) return false;
            if (Xml.isStartElement()) return true;
        }
        return false;
    }

    // The next child element of the current one; false at its end.
    bool NextChild() {
        while (!Xml.atEnd()) {
            Xml.readNext();
            if (!Guard()) return false;
            if (Xml.isStartElement()) return true;
            if (Xml.isEndElement()) return false;
        }
        return false;
    }

    void Skip() {
        int Depth = 1;
        while (Depth > 0 && !Xml.atEnd()) {
            Xml.readNext();
            if (!Guard()) return;
            if (Xml.isStartElement()) ++Depth;
            if (Xml.isEndElement()) --Depth;
        }
    }

    // The text of an element that holds only text.
    bool Text(QString& Out) {
        Out.clear();
        while (!Xml.atEnd()) {
            Xml.readNext();
            if (!Guard()) return false;
            if (Xml.isCharacters()) Out += Xml.text();
            if (Xml.isStartElement()) {
                Problem = "<" + Xml.name().toString().toStdString() + "> at line " +
                          std::to_string(Xml.lineNumber()) + " holds an element where text belongs";
                return false;
            }
            if (Xml.isEndElement()) return true;
        }
        return false;
    }

    bool Number(const QString& Text, double& Out, const char* What) {
        bool Ok = false;
        Out = Text.trimmed().toDouble(&Ok);
        if (!Ok || !std::isfinite(Out)) {
            Problem = std::string(What) + " at line " + std::to_string(Xml.lineNumber()) + " is not a number";
            return false;
        }
        return true;
    }

    bool Whole(const QString& Text, int& Out, const char* What) {
        bool Ok = false;
        Out = Text.trimmed().toInt(&Ok);
        if (!Ok) {
            Problem = std::string(What) + " at line " + std::to_string(Xml.lineNumber()) + " is not a whole number";
            return false;
        }
        return true;
    }

    bool Item(TJffAutomaton& Out, std::string& Error) {
        const QString Name = Xml.name().toString();
        bool Ok = true;
        if (Name == QLatin1String("state"))
            Ok = State(Out);
        else if (Name == QLatin1String("transition"))
            Ok = Transition(Out);
        else
            Skip();  // notes, layout hints and the like
        if (!Ok || Failed()) return Fail(Why(), Error);
        return true;
    }

    bool State(TJffAutomaton& Out) {
        TJffState S;
        if (!Whole(Xml.attributes().value(QLatin1String("id")).toString(), S.Id, "a state's id")) return false;
        bool HasX = false, HasY = false;
        while (NextChild()) {
            const QString Name = Xml.name().toString();
            QString Value;
            if (Name == QLatin1String("x")) {
                if (!Text(Value) || !Number(Value, S.X, "a state's x")) return false;
                HasX = true;
            } else if (Name == QLatin1String("y")) {
                if (!Text(Value) || !Number(Value, S.Y, "a state's y")) return false;
                HasY = true;
            } else if (Name == QLatin1String("initial")) {
                S.Initial = true;
                Skip();
            } else if (Name == QLatin1String("final")) {
                S.Final = true;
                Skip();
            } else {
                Skip();
            }
            if (Failed()) return false;
        }
        S.HasPosition = HasX && HasY;
        Out.States.push_back(S);
        return !Failed();
    }

    bool Transition(TJffAutomaton& Out) {
        TJffTransition T;
        bool HasFrom = false, HasTo = false, HasRead = false;
        while (NextChild()) {
            const QString Name = Xml.name().toString();
            QString Value;
            if (Name == QLatin1String("from")) {
                if (!Text(Value) || !Whole(Value, T.From, "a transition's source")) return false;
                HasFrom = true;
            } else if (Name == QLatin1String("to")) {
                if (!Text(Value) || !Whole(Value, T.To, "a transition's target")) return false;
                HasTo = true;
            } else if (Name == QLatin1String("read")) {
                if (!Text(Value)) return false;
                const std::string Line = std::to_string(Xml.lineNumber());
                HasRead = true;
                T.Empty = Value.isEmpty();
                const std::u32string Codes = Value.toStdU32String();
                if (!T.Empty && Codes.size() != 1) {
                    Problem = "the transition at line " + Line + " reads more than one character";
                    return false;
                }
                if (!T.Empty && Codes[0] > 0xFF) {
                    Problem = "the transition at line " + Line + " reads a character beyond the 256 symbols";
                    return false;
                }
                if (!T.Empty) T.Symbol = static_cast<unsigned char>(Codes[0]);
            } else {
                Skip();
            }
            if (Failed()) return false;
        }
        if (!(HasFrom && HasTo && HasRead)) {
            Problem = "a transition ending at line " + std::to_string(Xml.lineNumber()) +
                      " lacks its <from>, <to> or <read>";
            return false;
        }
        Out.Transitions.push_back(T);
        return !Failed();
    }
};

double Clamp(double V) { return std::clamp(V, -MaxCoordinate, MaxCoordinate); }

// The machine of the automaton: states in the file's order with the initial
// one first; a nondeterministic one through the subset construction.
TJffRead Build(const TJffAutomaton& A, const TPictureSource* Library) {
    TJffRead Result;
    std::unordered_map<int, std::size_t> Index;
    int Initial = -1;
    for (std::size_t I = 0; I < A.States.size(); ++I) {
        if (!Index.emplace(A.States[I].Id, I).second) {
            Result.Error = "two states have the id " + std::to_string(A.States[I].Id);
            return Result;
        }
        if (A.States[I].Initial) {
            if (Initial >= 0) {
                Result.Error = "the automaton has more than one initial state";
                return Result;
            }
            Initial = static_cast<int>(I);
        }
    }
    if (Initial < 0) {
        Result.Error = "the automaton has no initial state";
        return Result;
    }
    if (A.States.size() > MaxJffStates) {
        Result.Error = "the automaton has more than " + std::to_string(MaxJffStates) + " states";
        return Result;
    }
    TSymbolSet Alphabet;
    // Targets of each state by symbol, and by empty reads, as state indices.
    std::vector<std::map<unsigned char, std::set<std::size_t>>> Next(A.States.size());
    std::vector<std::vector<std::size_t>> EmptyNext(A.States.size());
    bool Deterministic = true;
    for (const TJffTransition& T : A.Transitions) {
        const auto From = Index.find(T.From), To = Index.find(T.To);
        if (From == Index.end() || To == Index.end()) {
            Result.Error = "a transition joins a state that is not in the file (" + std::to_string(T.From) + " -> " +
                           std::to_string(T.To) + ")";
            return Result;
        }
        if (T.Empty) {
            if (From->second != To->second) EmptyNext[From->second].push_back(To->second);
            Deterministic = false;
            continue;
        }
        Alphabet.Include(T.Symbol);
        auto& Targets = Next[From->second][T.Symbol];
        Targets.insert(To->second);
        if (Targets.size() > 1) Deterministic = false;
    }

    // A set of the file's states with every state its empty reads reach.
    const auto Closure = [&EmptyNext](std::set<std::size_t> States) {
        std::vector<std::size_t> Work(States.begin(), States.end());
        while (!Work.empty()) {
            const std::size_t S = Work.back();
            Work.pop_back();
            for (std::size_t T : EmptyNext[S])
                if (States.insert(T).second) Work.push_back(T);
        }
        return States;
    };
    // Each machine state is a set of the file's states.
    std::vector<std::set<std::size_t>> Sets;
    if (Deterministic) {
        Sets.push_back({static_cast<std::size_t>(Initial)});
        for (std::size_t I = 0; I < A.States.size(); ++I)
            if (I != static_cast<std::size_t>(Initial)) Sets.push_back({I});
    } else {
        std::map<std::set<std::size_t>, std::size_t> Known;
        Sets.push_back(Closure({static_cast<std::size_t>(Initial)}));
        Known.emplace(Sets[0], 0);
        for (std::size_t K = 0; K < Sets.size(); ++K) {
            std::map<unsigned char, std::set<std::size_t>> Union;
            for (std::size_t Member : Sets[K])
                for (const auto& [Symbol, Targets] : Next[Member]) Union[Symbol].insert(Targets.begin(), Targets.end());
            for (auto& [Symbol, Targets] : Union) {
                Targets = Closure(std::move(Targets));
                if (Known.emplace(Targets, Sets.size()).second) {
                    if (Sets.size() >= MaxJffStates) {
                        Result.Error = "the deterministic machine would have more than " +
                                       std::to_string(MaxJffStates) + " states";
                        return Result;
                    }
                    Sets.push_back(Targets);
                }
            }
        }
    }

    auto Machine = std::make_unique<TMachine>(Alphabet, Library);
    Machine->FirstStateArrowAngle = 270;  // from the left
    std::map<std::set<std::size_t>, std::size_t> IndexOf;
    for (std::size_t K = 0; K < Sets.size(); ++K) {
        // The first state stands where the initial one does.
        const TJffState& Where = A.States[K == 0 ? static_cast<std::size_t>(Initial) : *Sets[K].begin()];
        // Without a position the states stand in rows of eight.
        const double X = Where.HasPosition ? Clamp(Where.X) : 100.0 * (K % 8);
        const double Y = Where.HasPosition ? Clamp(Where.Y) : 100.0 * (K / 8);
        auto State = std::make_unique<TState>(static_cast<int>(std::lround(X)), static_cast<int>(std::lround(Y)),
                                              Library);
        const bool Final = std::any_of(Sets[K].begin(), Sets[K].end(),
                                       [&A](std::size_t Member) { return A.States[Member].Final; });
        State->Kind = Final ? skAccept : skNormal;
        IndexOf.emplace(Sets[K], K);
        Machine->States.push_back(std::move(State));
    }
    for (std::size_t K = 0; K < Sets.size(); ++K) {
        std::map<unsigned char, std::set<std::size_t>> Union;
        for (std::size_t Member : Sets[K])
            for (const auto& [Symbol, Targets] : Next[Member]) Union[Symbol].insert(Targets.begin(), Targets.end());
        // One transition per target, holding all its symbols, in target order.
        std::map<std::size_t, TSymbolSet> ByTarget;
        std::vector<std::size_t> Order;
        for (auto& [Symbol, Targets] : Union) {
            if (!Deterministic) Targets = Closure(std::move(Targets));
            const std::size_t T = IndexOf.at(Targets);
            if (ByTarget.find(T) == ByTarget.end()) Order.push_back(T);
            ByTarget[T].Include(Symbol);
        }
        std::sort(Order.begin(), Order.end());
        TState* Source = Machine->States[K].get();
        for (std::size_t T : Order) {
            TStateEvent* Event = Source->AddEvent(Machine->States[T].get());
            Event->Symbols = ByTarget[T];
            if (Event->IsLoop()) Event->Angle = 45;  // the loop above the state
            Machine->Events.push_back(Event);
        }
    }
    Result.Machine = std::move(Machine);
    Result.Determinised = !Deterministic;
    Result.Unplaced = !Deterministic || std::any_of(A.States.begin(), A.States.end(),
                                                    [](const TJffState& S) { return !S.HasPosition; });
    return Result;
}

}  // namespace

TJffRead ReadJff(std::string_view Bytes, const TPictureSource* Library) {
    TJffAutomaton Automaton;
    TJffRead Result;
    try {
        TJffParser Parser(Bytes);
        if (!Parser.Parse(Automaton, Result.Error)) return Result;
        TJffRead Read = Build(Automaton, Library);
        // Should Graphviz fail, the states keep the places given above.
        if (Read.Machine && Read.Unplaced) LayOutMachine(*Read.Machine, TLayoutEngine::Automatic);
        return Read;
    } catch (const std::exception&) {
        Result.Machine.reset();
        Result.Error = "there is not enough memory to read the automaton";
        return Result;
    }
}

TJffRead LoadJffFile(const std::string& FileName, const TPictureSource* Library) {
    TFileContent File = ReadRegularFile(FileName, MaxJffFileSize);
    TJffRead Result;
    switch (File.Status) {
        case TReadStatus::Ok: return ReadJff(File.Bytes, Library);
        case TReadStatus::Missing:
            Result.Error = NameExists(FileName) ? "'" + FileName + "' is not a regular file"
                                                : "'" + FileName + "' does not exist";
            break;
        case TReadStatus::TooLarge:
            Result.Error = "'" + FileName + "' is larger than " + std::to_string(MaxJffFileSize / (1024 * 1024)) +
                           " MiB, too large for an automaton file";
            break;
        case TReadStatus::Unreadable: Result.Error = "'" + FileName + "' could not be read"; break;
    }
    return Result;
}

bool WriteJff(const TMachine& Machine, std::string& Bytes, std::string& Error) {
    TMachineGuard Guard(MachineLock());
    for (unsigned C = 0; C < 0x20; ++C)
        if (Machine.Alphabet.Contains(static_cast<unsigned char>(C))) {
            Error = "the alphabet holds a control character (code " + std::to_string(C) +
                    "), which the file cannot carry";
            return false;
        }
    std::unordered_map<const TState*, std::size_t> Index;
    for (std::size_t I = 0; I < Machine.States.size(); ++I) Index.emplace(Machine.States[I].get(), I);

    QByteArray Out;
    QXmlStreamWriter Xml(&Out);
    Xml.setAutoFormatting(true);
    Xml.setAutoFormattingIndent(1);
    Xml.writeStartDocument(QStringLiteral("1.0"), false);
    Xml.writeComment(QStringLiteral("Written by Vostrel"));
    Xml.writeStartElement(QStringLiteral("structure"));
    Xml.writeTextElement(QStringLiteral("type"), QStringLiteral("fa"));
    Xml.writeStartElement(QStringLiteral("automaton"));
    for (std::size_t I = 0; I < Machine.States.size(); ++I) {
        const TState& State = *Machine.States[I];
        Xml.writeStartElement(QStringLiteral("state"));
        Xml.writeAttribute(QStringLiteral("id"), QString::number(I));
        Xml.writeAttribute(QStringLiteral("name"), QStringLiteral("q") + QString::number(I));
        Xml.writeTextElement(QStringLiteral("x"), QString::number(State.X));
        Xml.writeTextElement(QStringLiteral("y"), QString::number(State.Y));
        if (I == 0) Xml.writeEmptyElement(QStringLiteral("initial"));
        if (State.Kind == skAccept || State.Kind == skAcceptAndEnd) Xml.writeEmptyElement(QStringLiteral("final"));
        Xml.writeEndElement();
    }
    const auto Transition = [&Xml](std::size_t From, std::size_t To, unsigned char Symbol) {
        Xml.writeStartElement(QStringLiteral("transition"));
        Xml.writeTextElement(QStringLiteral("from"), QString::number(From));
        Xml.writeTextElement(QStringLiteral("to"), QString::number(To));
        Xml.writeTextElement(QStringLiteral("read"), QString(QChar(static_cast<char16_t>(Symbol))));
        Xml.writeEndElement();
    };
    // A run stops at an end state: one that accepts reads everything into
    // itself, one that fails reads nothing.
    for (std::size_t I = 0; I < Machine.States.size(); ++I) {
        if (Machine.States[I]->Kind != skAcceptAndEnd) continue;
        for (unsigned C = 0; C < 256; ++C)
            if (Machine.Alphabet.Contains(static_cast<unsigned char>(C))) Transition(I, I, static_cast<unsigned char>(C));
    }
    for (const TStateEvent* Event : Machine.Events) {
        const auto From = Index.find(Event->Source), To = Index.find(Event->Target);
        if (From == Index.end() || To == Index.end()) continue;
        const TStateKind Kind = Event->Source->Kind;
        if (Kind == skAcceptAndEnd || Kind == skFailAndEnd) continue;
        // Symbols outside the alphabet make a sentence invalid, never accepted.
        const TSymbolSet Symbols = Event->LabelSymbols(Machine.Alphabet) & Machine.Alphabet;
        for (unsigned C = 0; C < 256; ++C)
            if (Symbols.Contains(static_cast<unsigned char>(C)))
                Transition(From->second, To->second, static_cast<unsigned char>(C));
    }
    Xml.writeEndElement();
    Xml.writeEndElement();
    Xml.writeEndDocument();
    Bytes.assign(Out.constData(), static_cast<std::size_t>(Out.size()));
    return true;
}
