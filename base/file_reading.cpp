/*
 * Reads files whole or piece by piece, measuring progress against the length taken at opening.
 * ReadRegularFile takes a reader through opening, a size check, one full read and an end check,
 * and hands out the bytes only when all four succeed. A reader given bytes in memory answers the
 * same calls without touching a file.
 */
#include "base/file_reading.h"

#include <cstring>
#include <filesystem>
#include <system_error>

bool IsRegularFile(const std::string& FileName) {
    std::error_code Error;
    return std::filesystem::is_regular_file(FileName, Error);
}

bool NameExists(const std::string& FileName) {
    std::error_code Error;
    // An error other than a missing name, such as a folder that may not be searched, gives another
    // type and so counts as existing.
    return std::filesystem::status(FileName, Error).type() != std::filesystem::file_type::not_found;
}

TReadStatus TRegularFileReader::Open(const std::string& FileName) {
    Done = 0;
    switch (Platform::OpenForReading(FileName, File, Length)) {
        case Platform::TOpenResult::Opened:
            return TReadStatus::Ok;
        case Platform::TOpenResult::NotRegular:
            return TReadStatus::Missing;
        case Platform::TOpenResult::Unreadable:
            break;
    }
    return TReadStatus::Unreadable;
}

void TRegularFileReader::OpenBytes(std::string_view Bytes) {
    Memory = Bytes;
    InMemory = true;
    Length = Bytes.size();
    Done = 0;
}

bool TRegularFileReader::Read(char* Out, std::size_t Count) {
    if (InMemory) {
        if (Count > Left()) return false;
        std::memcpy(Out, Memory.data() + Done, Count);
        Done += Count;
        return true;
    }
    if (!File.IsOpen() || Count > Left()) return false;
    const std::int64_t Got = File.Read(Out, Count);
    // A read cut short by the end of the file still counts, so Left() matches the position
    // reached.
    if (Got > 0) Done += static_cast<std::uint64_t>(Got);
    return Got == static_cast<std::int64_t>(Count);
}

bool TRegularFileReader::EndsAsOpened() {
    if (InMemory) return Left() == 0;
    char Extra;
    // With all counted bytes read, one more read must meet the end: a byte here means the file
    // grew.
    return File.IsOpen() && Left() == 0 && File.Read(&Extra, 1) == 0;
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
