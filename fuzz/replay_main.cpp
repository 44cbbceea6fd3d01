// Runs a fuzz target once on every file in the folders or files named, so
// that the seed corpus and every past finding replay in the ordinary tests.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void replay(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path place(argv[i]);
        if (std::filesystem::is_directory(place)) {
            for (const auto& entry : std::filesystem::directory_iterator(place)) {
                if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
                replay(entry.path());
                ++replayed;
            }
        } else {
            replay(place);
            ++replayed;
        }
    }
    printf("%d passed, 0 failed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
