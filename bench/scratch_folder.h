// A benchmark's own temporary folder, removed when the program ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

// A static of this type, not an atexit handler: a handler registered while the
// static is being built runs after the static is gone, and removed nothing.
struct TScratchFolder {
    std::filesystem::path Path;
    TScratchFolder(const std::string& Name, const std::filesystem::path& Base) {
        std::string Template = (Base / (Name + "-XXXXXX")).string();
        if (!::mkdtemp(Template.data())) std::abort();
        Path = Template;
    }
    explicit TScratchFolder(const std::string& Name) : TScratchFolder(Name, std::filesystem::temp_directory_path()) {}
    ~TScratchFolder() {
        std::error_code Ec;
        std::filesystem::remove_all(Path, Ec);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
};
