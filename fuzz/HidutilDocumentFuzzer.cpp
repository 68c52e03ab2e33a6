// The hidutil stand-in's JSON reader, through its command line: a --set document is applied or
// refused with an error line; an applied mapping is what the state file then holds, what
// --get prints, and what the simulated HID layer's own reader makes of that text.
#include "FuzzCheck.h"
#include "HidutilCommand.h"
#include "TempDir.h"
#include "platform/sim/HidStateFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

using velmora::fuzz::check;
namespace sim = velmora::sim;

namespace {

int run(const std::vector<std::string>& arguments, const sim::HidStateFile& state,
        std::string& printed) {
    std::ostringstream out;
    const int status = velmora::hidutil::runCommand(arguments, std::nullopt, state, out);
    printed = out.str();
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velmora::test::TempDir folder; // removed when the fuzzer exits
    const std::string document(reinterpret_cast<const char*>(data), size);

    // The HID layer's reader takes the bare property value.
    const auto direct = sim::parseUserKeyMapping(document);
    check(direct.mapping.has_value() || !direct.error.empty(), "a refused value says why");

    std::string error;
    const auto applied = velmora::hidutil::applySetDocument(document, error);
    const sim::HidStateFile state(folder / "hid-state.json");
    std::string printed;
    const int status = run({"property", "--set", document}, state, printed);
    if (!applied) {
        check(!error.empty(), "a refused document says why");
        check(status != 0 && printed.find("error") != std::string::npos,
              "a refused document fails with an error line");
        return 0;
    }
    check(status == 0 && printed.empty(), "an applied document prints nothing");
    check(state.read() == applied, "the state file holds the applied mapping");

    check(run({"property", "--get", "UserKeyMapping"}, state, printed) == 0, "--get succeeds");
    const auto reread = sim::parseUserKeyMapping(printed);
    check(reread.mapping == applied, "--get prints the applied mapping");
    return 0;
}
