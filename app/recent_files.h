// The recent files: the last machines opened or saved, newest first, kept in
// the settings store as recent_file_0 (the newest) to recent_file_7, so the
// list outlives the program.
#pragma once

#include <string>
#include <vector>

class TAppRegistry;

class TRecentFiles {
public:
    static constexpr int Most = 8;
    explicit TRecentFiles(TAppRegistry& Settings) : Settings(Settings) {}
    // Newest first, at most Most, each file once.
    std::vector<std::string> List() const;
    // Puts the file first, by its absolute name.
    void Remember(const std::string& Name);
    void Forget(const std::string& Name);

private:
    void Write(const std::vector<std::string>& Names);
    TAppRegistry& Settings;
};
