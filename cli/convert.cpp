/*
 * Converts a machine between file formats, taking both formats from the file name endings: the
 * input is read into a TMachine, and a switch on the output format then serialises it. Text
 * formats become a byte string that Write puts in place, pictures are first rendered under a Qt
 * application in WritePicture, and .mch is saved by the machine itself. Unsupported endings are
 * refused before any file is read. A global object also hands the .jff reader and writer to
 * TConsole, so that other commands can use them.
 */
#include "cli/convert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QGuiApplication>

#include "interop/dot_writer.h"
#include "interop/jff_file.h"
#include "interop/picture_export.h"
#include "interop/tikz_writer.h"
#include "model/file_saving.h"
#include "render/graphic_library.h"

namespace {

enum class TFormat { Unknown, Mch, Jff, Dot, Tex, Svg, Png, Pdf };

TFormat FormatOf(const std::string& FileName) {
    // Only the last ending counts: "a.b.JFF" gives ".JFF", which is then lowered to ".jff". A name
    // without a dot, or one that is just ".mch", has no extension and ends as Unknown.
    std::string Ending = std::filesystem::path(FileName).extension().string();
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(Ending.begin(), Ending.end(), Ending.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    if (Ending == ".mch") return TFormat::Mch;
    if (Ending == ".jff") return TFormat::Jff;
    if (Ending == ".dot" || Ending == ".gv") return TFormat::Dot;
    if (Ending == ".tex") return TFormat::Tex;
    if (Ending == ".svg") return TFormat::Svg;
    if (Ending == ".png") return TFormat::Png;
    if (Ending == ".pdf") return TFormat::Pdf;
    return TFormat::Unknown;
}

// Returns the exit code as well, so that a caller can print and leave in one statement.
int Fail(const std::string& Message) {
    std::fprintf(stderr, "vostrel-cli: %s\n", Message.c_str());
    return esFailure;
}

int Write(const std::string& Out, const std::string& Bytes) {
    switch (ReplaceFileContents(Out, Bytes)) {
        case TSaveResult::Saved: return esSuccess;
        case TSaveResult::Unwritable: return Fail("cannot write '" + Out + "'");
        case TSaveResult::WriteFailed: return Fail("writing '" + Out + "' failed; nothing was changed");
    }
    // Reached only for a result outside the cases above; without a default, a compiler can warn
    // when a new result is added.
    return esFailure;
}

int WritePicture(const TMachine& Machine, const char* Argv0, TPictureFormat Format, const std::string& Out,
                 const TConvertOptions& Options) {
    // Fonts and pictures need a GUI application, which needs no display on
    // the offscreen platform; a platform the caller chose is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr || *std::getenv("QT_QPA_PLATFORM") == '\0')
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's notes about the session (no runtime folder, fonts) are not the
    // user's concern; the tool reports its own failures.
    qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Message) {
        if (Type == QtCriticalMsg || Type == QtFatalMsg)
            std::fprintf(stderr, "vostrel-cli: %s\n", Message.toLocal8Bit().constData());
    });
    // QGuiApplication keeps references to these for its whole life, so they are static. Name is a
    // writable array because argv takes char*, and the list ends in a null as main's does.
    static int Argc = 1;
    static char Name[] = "vostrel-cli";
    static char* Argv[] = {Name, nullptr};
    // Declared before Library, so it is destroyed after it and outlives the fonts and pictures
    // loaded there.
    QGuiApplication Application(Argc, Argv);

    // The library's own report is the window's, in keys here; the line below
    // says it for the companion.
    TGraphicLibrary Library(nullptr, ExecutableFolder(Argv0), [](const std::string&, const std::string&) {});
    if (!Library.LoadFromFile("graphics/common.glc"))
        return Fail("the pictures in " + ExecutableFolder(Argv0) + "graphics/ could not be read");

    TPictureOptions Picture;
    Picture.Format = Format;
    Picture.Scale = Options.Scale;
    Picture.Transparent = Options.Transparent;
    Picture.CompactLabels = true;
    Picture.Look = Options.Look;
    Picture.StateNumbers = Options.StateNumbers;
    std::string Bytes, Error;
    // The picture is complete in memory before Write touches Out, so a failed export leaves an
    // existing file as it was.
    if (!ExportMachinePicture(Machine, Library, Picture, Bytes, Error)) return Fail(Error);
    return Write(Out, Bytes);
}

}  // namespace

namespace {

std::unique_ptr<TMachine> ReadJffMachine(const TConsole&, const std::string& FileName) {
    TJffRead Read = LoadJffFile(FileName, nullptr);
    if (!Read.Machine) std::fprintf(stderr, "vostrel-cli: cannot read '%s': %s\n", FileName.c_str(), Read.Error.c_str());
    // The move must be spelled out: Machine is a member of Read, not a local of its own, and a
    // unique_ptr cannot be copied. A null result tells the caller that reading failed, with the
    // message already printed.
    return std::move(Read.Machine);
}

bool WriteJffMachine(const TConsole&, const TMachine& Machine, const std::string& FileName) {
    std::string Bytes, Error;
    // Fail prints and returns esFailure, so the comparison turns its exit code into the false this
    // hook has to return.
    if (!WriteJff(Machine, Bytes, Error)) return Fail("cannot write '" + FileName + "': " + Error) == esSuccess;
    return Write(FileName, Bytes) == esSuccess;
}

// Every command of the converter reads and writes .jff files.
struct TJffAccess {
    // Runs while globals are initialised, so linking this code into a program is enough to install
    // the hooks.
    TJffAccess() { TConsole::SetJffAccess(ReadJffMachine, WriteJffMachine); }
} JffAccess;

}  // namespace

int RunConvert(const TConsole& Console, const char* Argv0, const std::string& In, const std::string& Out,
               const TConvertOptions& Options) {
    const TFormat From = FormatOf(In), To = FormatOf(Out);
    if (From != TFormat::Mch && From != TFormat::Jff)
        return Fail("cannot read '" + In + "': the input ends in .mch or .jff");
    if (To == TFormat::Unknown)
        return Fail("cannot write '" + Out + "': the output ends in .mch, .jff, .dot, .svg, .png, .pdf or .tex");

    std::unique_ptr<TMachine> Machine;
    if (From == TFormat::Jff) {
        TJffRead Read = LoadJffFile(In, nullptr);
        // A message key, where there is one, wins over the raw error because Console.Text can look
        // it up.
        if (!Read.Machine)
            return Fail("cannot read '" + In + "': " + (Read.ErrorKey.empty() ? Read.Error : Console.Text(Read.ErrorKey)));
        Machine = std::move(Read.Machine);
    } else {
        Machine = Console.LoadMachine(In);
        if (!Machine) return esFailure;
    }

    // The input format no longer matters here, so a .jff to .jff or .mch to .mch conversion is
    // read and written anew, not copied byte for byte.
    switch (To) {
        case TFormat::Mch: {
            TConsoleReport Report(Console);
            return Machine->SaveToFile(Out, Report) ? esSuccess : esFailure;
        }
        case TFormat::Jff: {
            std::string Bytes, Error;
            if (!WriteJff(*Machine, Bytes, Error)) return Fail("cannot write '" + Out + "': " + Error);
            return Write(Out, Bytes);
        }
        case TFormat::Dot: return Write(Out, MachineToDot(*Machine, true));
        case TFormat::Tex: return Write(Out, MachineToTikz(*Machine, true));
        case TFormat::Svg: return WritePicture(*Machine, Argv0, TPictureFormat::Svg, Out, Options);
        case TFormat::Png: return WritePicture(*Machine, Argv0, TPictureFormat::Png, Out, Options);
        case TFormat::Pdf: return WritePicture(*Machine, Argv0, TPictureFormat::Pdf, Out, Options);
        // Refused above already; the case keeps the switch complete.
        case TFormat::Unknown: break;
    }
    return esFailure;
}
