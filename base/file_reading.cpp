#include "base/file_reading.h"

#include <filesystem>
#include <fstream>
#include <system_error>

bool IsRegularFile(const std::string& FileName) {
    std::error_code Error;
    return std::filesystem::is_regular_file(FileName, Error);
}

TFileContent ReadRegularFile(const std::string& FileName, std::uintmax_t Limit) {
    TFileContent Result;
    if (!IsRegularFile(FileName)) return Result;
    std::ifstream In(FileName, std::ios::binary | std::ios::ate);
    Result.Status = TReadStatus::Unreadable;
    if (!In) return Result;
    const std::streamoff Length = In.tellg();
    if (Length < 0) return Result;
    if (static_cast<std::uintmax_t>(Length) > Limit) {
        Result.Status = TReadStatus::TooLarge;
        return Result;
    }
    In.seekg(0);
    std::string Buffer(static_cast<std::size_t>(Length), '\0');
    In.read(Buffer.data(), Length);
    // A file that shrank or grew while it was read is not trusted either.
    if (In.gcount() != Length || In.peek() != std::ifstream::traits_type::eof()) return Result;
    Result.Status = TReadStatus::Ok;
    Result.Bytes = std::move(Buffer);
    return Result;
}
