#include "EngineHarness.h"

#include "Script.h"
#include "model/MappingJson.h"

namespace velmora::test {

std::string hidutilStandIn() {
    return VELMORA_TEST_HIDUTIL;
}

EngineHarness::EngineHarness(HarnessOptions options)
    : stateEnv("VELMORA_HID_STATE", (dir / "hid-state.json").string())
    , session({.trusted = options.trusted, .hidStateFile = dir / "hid-state.json"}) {
    if (options.storedDocument) {
        preferences.setData(core::MappingStore::userDefaultsKey, *options.storedDocument);
    } else if (!options.mappings.empty()) {
        preferences.setData(core::MappingStore::userDefaultsKey,
                            model::encodeMappings(options.mappings));
    }
    if (options.capsRemapped) {
        preferences.setBoolean(core::MappingStore::hidRemapKey, true);
    }
    if (options.capsDirect) {
        preferences.setBoolean(core::MappingStore::hidRemapTypeKey, true);
    }
    engine = std::make_unique<core::Engine>(
        core::EnginePorts{preferences, dispatch, runner, console, session,
                          options.hidutilPath.value_or(hidutilStandIn()), clock});
    store = &engine->store();
    tapManager = &engine->tapManager();
}

EngineHarness::~EngineHarness() = default;

std::vector<std::string> EngineHarness::appLines() const {
    std::vector<std::string> lines;
    for (const sim::Delivery& delivery : session.delivered()) {
        lines.push_back(simtool::describeDelivery(delivery.event).substr(5)); // without "app: "
    }
    return lines;
}

sim::UserKeyMapping EngineHarness::storedHidMapping() const {
    return sim::HidStateFile(dir / "hid-state.json").read().value_or(sim::UserKeyMapping{});
}

} // namespace velmora::test
