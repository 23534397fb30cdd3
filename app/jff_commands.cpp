// Opening and saving the automaton XML (.jff) beside the program's own
// machine files: the file's ending decides, and a .mch is read and written
// by the model exactly as before.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/appcontrol.h"
#include "interop/jff_file.h"
#include "model/file_saving.h"
#include "model/machine.h"
#include "render/graphic_library.h"

bool TApplicationControl::IsJffName(const std::string& Name) {
    std::string Ending = std::filesystem::path(Name).extension().string();
    std::transform(Ending.begin(), Ending.end(), Ending.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Ending == ".jff";
}

TMachineFileLoad TApplicationControl::LoadJffMachine(const std::string& Name) {
    TJffRead Read = LoadJffFile(Name, GraphicLibrary.get());
    TMachineFileLoad Loaded;
    if (!Read.Machine) {
        UserInterface->ShowMessage(GetText("jff_open_caption"), GetText("jff_open_refused") + "\r\r" + Read.Error,
                                   TMessageType::Error, mbOK);
        Loaded.Reported = true;
        return Loaded;
    }
    if (Read.Determinised) {
        UserInterface->ShowMessage(GetText("jff_open_caption"), GetText("jff_open_determinised"),
                                   TMessageType::Information, mbOK);
        Loaded.Reported = true;
    }
    Loaded.Machine = std::move(Read.Machine);
    return Loaded;
}

bool TApplicationControl::SaveMachineTo(const std::string& Name) {
    if (!IsJffName(Name)) return Machine->SaveToFile(Name, *FileReport);
    std::string Bytes, Error;
    if (!WriteJff(*Machine, Bytes, Error)) {
        UserInterface->ShowMessage(GetText("jff_save_caption"), GetText("jff_save_refused") + "\r\r" + Error,
                                   TMessageType::Error, mbOK);
        return false;
    }
    return WriteFileReporting(Name, Bytes, "jff_save_caption");
}

// The bytes replace the file whole or not at all; a failure says which.
bool TApplicationControl::WriteFileReporting(const std::string& Name, const std::string& Bytes,
                                             const std::string& CaptionKey) {
    switch (ReplaceFileContents(Name, Bytes)) {
        case TSaveResult::Saved: return true;
        case TSaveResult::Unwritable: ShowError(CaptionKey, "machine_save_to_file_error_unwritable"); break;
        case TSaveResult::WriteFailed: ShowError(CaptionKey, "export_error_write_failed"); break;
    }
    return false;
}
