// Replays every file of a corpus folder through the fuzz entry point, so the
// seeds run as a plain test when libFuzzer is not available.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int argc, char** argv) {
    int Count = 0;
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
            std::ifstream In(File, std::ios::binary);
            std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size());
            ++Count;
        }
    }
    std::printf("replayed %d inputs\n", Count);
    return 0;
}
