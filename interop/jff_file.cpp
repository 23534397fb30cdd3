/*
 * Turns the bytes of an automaton file into a machine and a machine back into such bytes. Reading
 * runs one way: TJffParser fills a TJffAutomaton, SplitLongReads leaves one symbol to a
 * transition, BuildJffMachine makes the machine, and a layout follows when states lack places. A
 * refusal at any of these steps comes back as an error text without a machine. Writing holds the
 * machine's lock, checks the alphabet first, and numbers the states by their place in the list,
 * the first being the initial one.
 */
#include "interop/jff_file.h"
#include "interop/jff_automaton.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "base/file_reading.h"
#include "layout/machine_layout.h"

namespace {

// A pull parser over one forward-moving reader. Each method that handles an element starts with
// the reader on its start tag and, on success, leaves it on its end tag; the loops over NextChild
// depend on that. A failure is kept in Problem or in the reader itself until Fail copies it to the
// caller's Error.
class TJffParser {
public:
    // QByteArray copies the bytes, so the parser does not depend on the caller's buffer
    // afterwards.
    explicit TJffParser(std::string_view Bytes)
        : Xml(QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size()))) {}

    // Fills Out as it goes, so after false it may hold part of the automaton and must not be used.
    // States and transitions are taken both directly under the root and inside <automaton>.
    bool Parse(TJffAutomaton& Out, std::string& Error) {
        if (!NextElement() || Xml.name() != QLatin1String("structure")) {
            // An empty file ends before any element, which the reader reports as a premature end.
            // That case gets the plainer message below instead of one about damaged XML.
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
                // Only remembered here and tested after the loop, so <type> may stand after the
                // states.
                TypeSeen = true;
            } else if (Name == QLatin1String("automaton")) {
                while (NextChild())
                    if (!Item(Out, Error)) return false;
                // NextChild gives false both at </automaton> and on a failure; only this test
                // tells them apart. The same holds after the outer loop.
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
    // The parser's own reason for refusing, empty while there is none. Why prefers it to the
    // reader's error.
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

    // Stops at the next start tag at whatever depth, which suits only the search for the root;
    // inside it NextChild keeps to one level.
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
        // The child returned before must have been read to its end by Text, Skip or its own
        // method. Otherwise its end tag would be met here and taken for the parent's, ending the
        // loop early. Text and comments between children are passed over.
        while (!Xml.atEnd()) {
            Xml.readNext();
            if (!Guard()) return false;
            if (Xml.isStartElement()) return true;
            if (Xml.isEndElement()) return false;
        }
        return false;
    }

    void Skip() {
        // The element the reader stands on counts as one level. For <a><b/></a> the depth goes 1,
        // 2, 1, 0, as the reader reports an end for <b/> too.
        int Depth = 1;
        // The reader is also at its end after an error, so damaged XML cannot keep this loop
        // running. Skip returns nothing, and its callers ask Failed afterwards.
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
            // Appended, not assigned: a comment or a CDATA section can split one text into several
            // tokens.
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

    // Empty text, a fraction such as "1.5" and a value beyond the range of int all make toInt
    // fail, so they are refused rather than rounded or cut.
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
        // State and Transition report by their result, Skip only through Failed, so both are
        // asked.
        if (!Ok || Failed()) return Fail(Why(), Error);
        return true;
    }

    bool State(TJffAutomaton& Out) {
        TJffState S;
        // Attributes belong to the start tag and are read before NextChild moves on. A missing id
        // gives an empty string, which Whole refuses.
        if (!Whole(Xml.attributes().value(QLatin1String("id")).toString(), S.Id, "a state's id")) return false;
        S.Name = Xml.attributes().value(QLatin1String("name")).toString().toStdString();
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
                // The element's presence is what counts; whatever it holds is skipped.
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
        // One coordinate alone counts as no position. BuildJffMachine then marks the whole
        // automaton as unplaced, and ReadJff lays it out afresh.
        S.HasPosition = HasX && HasY;
        Out.States.push_back(S);
        return !Failed();
    }

    // From and To are kept as the file's ids, not as positions in the list. They may name states
    // that come later, so BuildJffMachine looks them up once everything is read.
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
                // The text is not trimmed, because a space is a symbol like the others: <read>
                // </read> reads a space, <read/> reads nothing.
                T.Empty = Value.isEmpty();
                const std::u32string Codes = Value.toStdU32String();
                // Symbols are bytes, typed and sent as UTF-8: a character of
                // several bytes could never be given to the machine.
                for (char32_t Code : Codes)
                    if (Code > 0x7F) {
                        Problem = "the transition at line " + Line + " reads \"" + Value.toStdString() +
                                  "\", which is not a one-byte symbol";
                        return false;
                    }
                // Codes has a first element here because the text is not empty. For "ab" Symbol is
                // 'a' and Read becomes "ab"; for "a" Read stays empty, which tells SplitLongReads
                // to leave the transition alone.
                if (!T.Empty) T.Symbol = static_cast<unsigned char>(Codes[0]);
                // A read of several symbols is a chain of transitions.
                if (Codes.size() > 1)
                    for (char32_t Code : Codes) T.Read.push_back(static_cast<char>(Code));
            } else {
                Skip();
            }
            if (Failed()) return false;
        }
        // An absent <read> is not an empty one: a move that reads nothing has to say so with
        // <read/>.
        if (!(HasFrom && HasTo && HasRead)) {
            Problem = "a transition ending at line " + std::to_string(Xml.lineNumber()) +
                      " lacks its <from>, <to> or <read>";
            return false;
        }
        Out.Transitions.push_back(T);
        return !Failed();
    }
};

}  // namespace

// Exceptions derived from std::exception, such as a failed allocation, end here as a refusal, so
// callers need only look at Machine and Error.
TJffRead ReadJff(std::string_view Bytes, const TPictureSource* Library, bool Determinise) {
    TJffAutomaton Automaton;
    TJffRead Result;
    try {
        TJffParser Parser(Bytes);
        if (!Parser.Parse(Automaton, Result.Error)) return Result;
        // Has to come before the machine is built: BuildJffMachine looks at Symbol alone, so a
        // read of "ab" would otherwise count as 'a'.
        SplitLongReads(Automaton);
        TJffRead Read = BuildJffMachine(Automaton, Library, Determinise);
        // Should Graphviz fail, the states keep the places given above.
        if (Read.Machine && Read.Unplaced) LayOutMachine(*Read.Machine, TLayoutEngine::Automatic);
        return Read;
    } catch (const std::exception&) {
        Result.Machine.reset();
        Result.Error = "there is not enough memory to read the automaton";
        return Result;
    }
}

TJffRead LoadJffFile(const std::string& FileName, const TPictureSource* Library, bool Determinise) {
    TFileContent File = ReadRegularFile(FileName, MaxJffFileSize);
    TJffRead Result;
    switch (File.Status) {
        case TReadStatus::Ok: return ReadJff(File.Bytes, Library, Determinise);
        case TReadStatus::Missing:
            // Missing covers a name that does not exist as well as one that is no regular file,
            // such as a directory; NameExists picks the message.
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
    // One lock spans the check of the alphabet and the writing, so the symbols written are the
    // ones that were checked.
    TMachineGuard Guard(MachineLock());
    // The counter is wider than a byte because an unsigned char would wrap from 255 to 0 and the
    // loop would not end.
    for (unsigned C = 0; C < 256; ++C) {
        if (!Machine.Alphabet.Contains(static_cast<unsigned char>(C))) continue;
        if (C < 0x20) {
            Error = "the alphabet holds a control character (code " + std::to_string(C) +
                    "), which the file cannot carry";
            return false;
        }
        // The file holds characters; a byte from 128 up is none on its own.
        if (C > 0x7F) {
            Error = "the alphabet holds the byte " + std::to_string(C) + ", which is not a one-byte character";
            return false;
        }
    }
    // A state's position is its id in the file, and transitions find it here by the state's
    // address.
    std::unordered_map<const TState*, std::size_t> Index;
    for (std::size_t I = 0; I < Machine.States.size(); ++I) Index.emplace(Machine.States[I].get(), I);

    QByteArray Out;
    QXmlStreamWriter Xml(&Out);
    // Line breaks and indents go between elements, not into text, so a <read> holding a space
    // keeps exactly that space.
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
        // A state without a name at position 2 is written as "q2". On reading, a name that only
        // repeats the position is dropped again, so the state comes back unnamed.
        Xml.writeAttribute(QStringLiteral("name"), State.Name.empty() ? QStringLiteral("q") + QString::number(I)
                                                                      : QString::fromStdString(State.Name));
        Xml.writeTextElement(QStringLiteral("x"), QString::number(State.X));
        Xml.writeTextElement(QStringLiteral("y"), QString::number(State.Y));
        if (I == 0) Xml.writeEmptyElement(QStringLiteral("initial"));
        if (State.Kind == skAccept || State.Kind == skAcceptAndEnd) Xml.writeEmptyElement(QStringLiteral("final"));
        Xml.writeEndElement();
    }
    // Counts the moves written, so that the end of the function can tell whether the file names
    // any symbol at all.
    std::size_t Written = 0;
    const auto WriteTransition = [&Xml, &Written](std::size_t From, std::size_t To, unsigned char Symbol) {
        ++Written;
        Xml.writeStartElement(QStringLiteral("transition"));
        Xml.writeTextElement(QStringLiteral("from"), QString::number(From));
        Xml.writeTextElement(QStringLiteral("to"), QString::number(To));
        // The alphabet check has limited symbols to ASCII, where the byte and the character code
        // are the same. The writer escapes characters such as "<" and "&" itself.
        Xml.writeTextElement(QStringLiteral("read"), QString(QChar(static_cast<char16_t>(Symbol))));
        Xml.writeEndElement();
    };
    if (Machine.Nondeterministic) {
        // Every transition as it is; else transitions (which the editor does
        // not make in such a machine) read what their label shows.
        for (const TTransition* Transition : Machine.Transitions) {
            // A transition with an end outside the list has no id to name and is left out.
            const auto From = Index.find(Transition->Source), To = Index.find(Transition->Target);
            if (From == Index.end() || To == Index.end()) continue;
            if (Transition->Kind == ekEpsilon) {
                Xml.writeStartElement(QStringLiteral("transition"));
                Xml.writeTextElement(QStringLiteral("from"), QString::number(From->second));
                Xml.writeTextElement(QStringLiteral("to"), QString::number(To->second));
                Xml.writeEmptyElement(QStringLiteral("read"));
                Xml.writeEndElement();
                continue;
            }
            // Cut down to the alphabet because only its symbols have passed the check above. A
            // label showing a, b and c becomes three <transition> elements with the same ends.
            const TSymbolSet Symbols = Transition->LabelSymbols(Machine.Alphabet) & Machine.Alphabet;
            for (unsigned char Symbol : Symbols.ToText()) WriteTransition(From->second, To->second, Symbol);
        }
        Xml.writeEndElement();
        Xml.writeEndElement();
        Xml.writeEndDocument();
        Bytes.assign(Out.constData(), static_cast<std::size_t>(Out.size()));
        return true;
    }
    // A run stops at an end state: one that accepts reads everything into
    // itself, one that fails reads nothing. Any other state writes, for each
    // symbol, only the transition the evaluator takes, so the file stays
    // deterministic whatever the state's lists overlap in.
    for (std::size_t I = 0; I < Machine.States.size(); ++I) {
        const TState& State = *Machine.States[I];
        // With no moves and no <final>, the state is recognised on reading as one that fails and
        // ends.
        if (State.Kind == skFailAndEnd) continue;
        for (unsigned C = 0; C < 256; ++C) {
            const auto Symbol = static_cast<unsigned char>(C);
            if (!Machine.Alphabet.Contains(Symbol)) continue;
            if (State.Kind == skAcceptAndEnd) {
                // Loops on the whole alphabet keep the rest of the input accepted, as ending the
                // run here would.
                WriteTransition(I, I, Symbol);
                continue;
            }
            const TTransition* Taken = State.FindTransitionFor(Symbol);
            // Without a transition, or with a target outside the list, nothing is written for the
            // symbol. The gap refuses the input, and on reading it is led to the refusing state.
            const auto To = Taken ? Index.find(Taken->Target) : Index.end();
            if (To != Index.end()) WriteTransition(I, To->second, Symbol);
        }
    }
    // The file names its symbols only in its moves: a machine that refuses
    // everything would come back with none. Its first state that accepts
    // nothing then reads every symbol into itself, which refuses the same.
    if (Written == 0)
        for (std::size_t I = 0; I < Machine.States.size(); ++I) {
            // With the alphabet {a, b} and one fail-and-end state, this writes 0 -> 0 on a and on
            // b. Without these moves the file would name no symbol, and BuildJffMachine refuses
            // such an automaton.
            const TStateKind Kind = Machine.States[I]->Kind;
            if (Kind == skAccept || Kind == skAcceptAndEnd) continue;
            for (unsigned C = 0; C < 256; ++C)
                if (Machine.Alphabet.Contains(static_cast<unsigned char>(C))) WriteTransition(I, I, static_cast<unsigned char>(C));
            break;
        }
    Xml.writeEndElement();
    Xml.writeEndElement();
    Xml.writeEndDocument();
    // Bytes is assigned only once the document is closed, so a refusal leaves the caller's value
    // as it was.
    Bytes.assign(Out.constData(), static_cast<std::size_t>(Out.size()));
    return true;
}
