#pragma once

#include "EventNode.h"
#include "FakeKeyboard.h"
#include "MappingNotation.h"
#include "SpawnedProgram.h"
#include "VelmoraKeyboard.h"
#include "model/MappingJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/wait.h>

namespace velmora::kerneltest {

using Events = std::vector<InputEvent>;

inline Events keysOnly(const Events& events) {
    Events keys;
    std::copy_if(events.begin(), events.end(), std::back_inserter(keys),
                 [](const InputEvent& event) { return event.type == EV_KEY; });
    return keys;
}

// The device session's tests: fake keyboards with a bystander reading each, velmora-sim
// --devices started on mappings, Velmora's keyboard read back.
class SessionFixture : public ::testing::Test {
protected:
    std::unique_ptr<FakeKeyboard> keyboard(const std::string& suffix) {
        std::string error;
        auto made = FakeKeyboard::create({.name = name(suffix)}, error);
        EXPECT_NE(made, nullptr) << error;
        return made;
    }
    std::unique_ptr<EventNode> reader(const std::string& node) {
        std::string error;
        auto opened = EventNode::open(node, error);
        EXPECT_NE(opened, nullptr) << error;
        return opened;
    }
    // velmora-sim on the device session with the mappings given, once it intercepts.
    void startVelmora(std::initializer_list<std::string_view> notations,
                      std::map<std::string, std::string> environment = {}) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "mappings.json") << model::encodeMappings(test::mappings(notations));
        std::string error;
        environment["VELMORA_HID_STATE"] = (dir / "hid-state.json").string();
        velmora = SpawnedProgram::start(
            "/velmora/velmora-sim", {"--devices", "--mappings", (dir / "mappings.json").string()},
            environment, error);
        ASSERT_NE(velmora, nullptr) << error;
        ASSERT_TRUE(velmora->waitForLine("Event tap started successfully", patiently()));
        output = openVelmoraKeyboard(error);
        ASSERT_NE(output, nullptr) << error;
    }
    void stopVelmora() {
        ASSERT_TRUE(velmora->signal(SIGTERM));
        const int status = velmora->wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    // A stroke of `key` on `from`, then the marker: `expected` pressed and released comes out.
    void expectStrokeAs(FakeKeyboard& from, unsigned key, unsigned expected) {
        ASSERT_TRUE(from.stroke(key));
        ASSERT_TRUE(from.stroke(marker));
        EXPECT_EQ(keysOnly(readUntilMarker(*output)), (Events{{EV_KEY, expected, 1},
                                                              {EV_KEY, expected, 0},
                                                              {EV_KEY, marker, 1},
                                                              {EV_KEY, marker, 0}}));
    }
    std::size_t linesSeen(const std::string& line) const {
        const auto& lines = velmora->lines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    static std::string name(const std::string& suffix) {
        return std::string("Velmora ") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
    }

    const std::filesystem::path dir =
        std::filesystem::path("/tmp") /
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::unique_ptr<SpawnedProgram> velmora;
    std::unique_ptr<EventNode> output;
};

} // namespace velmora::kerneltest
