/*
 * Keeps the list of recent files in numbered settings, with no copy in memory. Remember and Forget
 * both read the list through List, change it and store it whole through Write, so the slots are
 * closed up again after each change.
 */
#include "app/recent_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/settings.h"

namespace {

std::string SlotName(int Index) { return "recent_file_" + std::to_string(Index); }

// The same file named alike wherever the program was started from.
std::string AbsoluteName(const std::string& Name) {
    // With an error code, absolute reports failure instead of throwing, and the name is then kept
    // as given. The tidying works on the text alone: "/a/b/../c" becomes "/a/c", and links are not
    // followed.
    std::error_code Error;
    const std::filesystem::path Path = std::filesystem::absolute(Name, Error);
    return Error ? Name : Path.lexically_normal().string();
}

}  // namespace

std::vector<std::string> TRecentFiles::List() const {
    std::vector<std::string> Names;
    for (int I = 0; I < Most; ++I) {
        std::string Name = Settings.ReadString(SlotName(I));
        // Empty slots and repeated names are skipped, so the first and newest mention of a file
        // counts.
        if (!Name.empty() && std::find(Names.begin(), Names.end(), Name) == Names.end())
            Names.push_back(std::move(Name));
    }
    return Names;
}

// Writes every slot, since blanks must clear what a longer list left: with three names, slots 3 to
// 7 become empty.
void TRecentFiles::Write(const std::vector<std::string>& Names) {
    for (int I = 0; I < Most; ++I)
        Settings.WriteString(SlotName(I), I < static_cast<int>(Names.size()) ? Names[I] : std::string());
}

void TRecentFiles::Remember(const std::string& Name) {
    if (Name.empty()) return;
    const std::string Absolute = AbsoluteName(Name);
    std::vector<std::string> Names = List();
    // Removing the name before putting it in front moves it: A, B, C with C remembered becomes C,
    // A, B. A ninth name pushes the oldest out.
    Names.erase(std::remove(Names.begin(), Names.end(), Absolute), Names.end());
    Names.insert(Names.begin(), Absolute);
    if (Names.size() > static_cast<std::size_t>(Most)) Names.resize(Most);
    Write(Names);
}

// Name is compared as it stands, not made absolute, so pass it as List returned it; an unknown
// name removes nothing.
void TRecentFiles::Forget(const std::string& Name) {
    std::vector<std::string> Names = List();
    Names.erase(std::remove(Names.begin(), Names.end(), Name), Names.end());
    Write(Names);
}
