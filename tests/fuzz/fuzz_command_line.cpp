// fuzz_command_line.cpp - the program's command-line scan and key-script parser on argument lists
// from the input. Neither may throw or crash; a refused command line always names its fault, and
// an accepted key script is sorted by frame with one key per frame, every frame from 1.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_input.h"

namespace {

// A command-line argument: often one of the switches in any case, otherwise input bytes.
std::string Argument(FuzzedDataProvider &in) {
    static const char *const kWords[] = {"-C",         "-c",     "--video", "--KEYS", "--keys",
                                         "--headless", "--help", "-CX",     "1",      "-1",
                                         "2147483648", " 7x",    "3:q,1:m"};
    if (in.ConsumeBool())
        return kWords[in.ConsumeIntegralInRange<size_t>(0, sizeof kWords / sizeof kWords[0] - 1)];
    return in.ConsumeRandomLengthString(40);
}

void CheckScript(const std::vector<ScriptedKey> &keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        FUZZ_REQUIRE(keys[i].iFrame >= 1);
        if (i > 0) FUZZ_REQUIRE(keys[i - 1].iFrame < keys[i].iFrame);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        std::vector<ScriptedKey> keys;
        std::string error;
        if (ParseKeyScript(in.ConsumeRemainingBytesAsString(), &keys, &error)) {
            CheckScript(keys);
        } else {
            FUZZ_REQUIRE(!error.empty());
        }
        return 0;
    }
    std::vector<std::string> args = {"polyreg"};
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 8);
    for (size_t i = 0; i < n; ++i) args.push_back(Argument(in));
    std::vector<const char *> argv;
    for (const std::string &a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    ProgramOptions options;
    std::string error;
    if (ScanCommandLine(static_cast<int>(args.size()), argv.data(), &options, &error)) {
        CheckScript(options.tvKeyList);
    } else {
        FUZZ_REQUIRE(!error.empty());
    }
    return 0;
}
