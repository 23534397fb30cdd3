// Replays every file of a corpus folder through the fuzz entry point, so the
// seeds (and the corpus a fuzz run grew, when given) run as a plain test when
// libFuzzer is not available. Each input may raise the process's resident
// size by at most VOSTREL_REPLAY_MAX_MB (default 512) megabytes: an input that
// drives memory up fails here, where no sanitizer's quarantine blurs the
// figure. The largest rise is printed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

std::uint64_t MemoryBound() {
    const char* Text = std::getenv("VOSTREL_REPLAY_MAX_MB");
    const std::uint64_t Megabytes = Text ? std::strtoull(Text, nullptr, 10) : 512;
    return (Megabytes ? Megabytes : 512) << 20;
}

}  // namespace

int main(int argc, char** argv) {
    // Under a sanitizer the resident size holds its shadow and quarantine.
    const bool Measured = !Sanitized && Platform::ResetPeakResident() && Platform::PeakResidentBytes() > 0;
    const std::uint64_t Bound = MemoryBound();
    int Count = 0, Status = 0;
    std::uint64_t Largest = 0;
    std::string LargestName;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path Path(argv[i]);
        std::vector<std::filesystem::path> Files;
        if (std::filesystem::is_directory(Path)) {
            for (const auto& Entry : std::filesystem::recursive_directory_iterator(Path))
                if (Entry.is_regular_file()) Files.push_back(Entry.path());
        } else if (std::filesystem::exists(Path)) {
            Files.push_back(Path);
        }
        for (const auto& File : Files) {
            std::vector<char> Bytes;
            {
                std::ifstream In(File, std::ios::binary);
                Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
            }
            std::uint64_t Before = 0;
            if (Measured) {
                Platform::ResetPeakResident();
                Before = Platform::PeakResidentBytes();
            }
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
            ++Count;
            if (!Measured) continue;
            const std::uint64_t Peak = Platform::PeakResidentBytes();
            const std::uint64_t Rise = Peak > Before ? Peak - Before : 0;
            if (Rise > Largest) {
                Largest = Rise;
                LargestName = File.string();
            }
            if (Rise > Bound) {
                std::printf("%s raised the resident size by %llu MiB, more than %llu MiB\n", File.string().c_str(),
                            static_cast<unsigned long long>(Rise >> 20), static_cast<unsigned long long>(Bound >> 20));
                Status = 1;
            }
        }
    }
    std::printf("replayed %d inputs\n", Count);
    if (Measured && Count > 0)
        std::printf("largest rise of the resident size: %llu KiB (%s)\n", static_cast<unsigned long long>(Largest >> 10),
                    LargestName.c_str());
    return Status;
}
