#include "base/file_reading.h"

#include <filesystem>
#include <system_error>

bool IsRegularFile(const std::string& FileName) {
    std::error_code Error;
    return std::filesystem::is_regular_file(FileName, Error);
}

bool NameExists(const std::string& FileName) {
    std::error_code Error;
    return std::filesystem::status(FileName, Error).type() != std::filesystem::file_type::not_found;
}

TReadStatus TRegularFileReader::Open(const std::string& FileName) {
    if (!IsRegularFile(FileName)) return TReadStatus::Missing;
    In.open(FileName, std::ios::binary | std::ios::ate);
    if (!In) return TReadStatus::Unreadable;
    const std::streamoff End = In.tellg();
    if (End < 0) return TReadStatus::Unreadable;
    In.seekg(0);
    if (!In) return TReadStatus::Unreadable;
    Length = static_cast<std::uint64_t>(End);
    Done = 0;
    return TReadStatus::Ok;
}

bool TRegularFileReader::Read(char* Out, std::size_t Count) {
    if (!In.is_open() || Count > Left()) return false;
    In.read(Out, static_cast<std::streamsize>(Count));
    const auto Got = static_cast<std::size_t>(In.gcount());
    Done += Got;
    return Got == Count;
}

bool TRegularFileReader::EndsAsOpened() {
    return In.is_open() && Left() == 0 && In.peek() == std::ifstream::traits_type::eof();
}

TFileContent ReadRegularFile(const std::string& FileName, std::uintmax_t Limit) {
    TFileContent Result;
    TRegularFileReader File;
    Result.Status = File.Open(FileName);
    if (Result.Status != TReadStatus::Ok) return Result;
    if (File.Size() > Limit) {
        Result.Status = TReadStatus::TooLarge;
        return Result;
    }
    std::string Buffer(static_cast<std::size_t>(File.Size()), '\0');
    // A file that shrank or grew while it was read is not trusted either.
    if (!File.Read(Buffer.data(), Buffer.size()) || !File.EndsAsOpened()) {
        Result.Status = TReadStatus::Unreadable;
        return Result;
    }
    Result.Bytes = std::move(Buffer);
    return Result;
}
