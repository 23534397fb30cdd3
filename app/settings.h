// The settings store: named string and 32-bit number values kept between
// runs. On Windows they live under HKEY_CURRENT_USER\Software\ZEM; elsewhere
// in a small text file (see SettingsFilePath).
#pragma once

#include <cstdint>
#include <string>

class TAppRegistry {
public:
    // Creates the store when it does not exist yet and remembers that in
    // KeyCreated. Never throws; a store that cannot be created shows up as
    // failing writes.
    TAppRegistry();

    // The value, or "", 0 or False when it is missing, of the other type or
    // unreadable. Never fail.
    std::string ReadString(const std::string& Name) const;
    std::int32_t ReadInteger(const std::string& Name) const;
    bool ReadBool(const std::string& Name) const;

    // True when the value was stored. A failed write leaves the store as it
    // was and is reported here rather than thrown. A settings file that
    // cannot be read is never written over (its values would be lost): the
    // writes fail, and the first says so on the diagnostic output.
    bool WriteString(const std::string& Name, const std::string& Value);
    bool WriteInteger(const std::string& Name, std::int32_t Value);
    bool WriteBool(const std::string& Name, bool Value);

#ifndef _WIN32
    // The settings file: $VOSTREL_CONFIG_DIR/settings when that variable is
    // set, else $XDG_CONFIG_HOME/ZEM/settings, else ~/.config/ZEM/settings.
    static std::string SettingsFilePath();
    // The file is refused when larger, so a stray file cannot exhaust memory.
    static constexpr std::int64_t MaxFileSize = 4 * 1024 * 1024;
#endif

private:
#ifndef _WIN32
    std::string FilePath;  // set before KeyCreated, which creates the file
    bool WarnedUnreadable = false;
#endif

public:
    // True when Create found no store and made one: a first start. Set by
    // the constructor only.
    const bool KeyCreated;
};
