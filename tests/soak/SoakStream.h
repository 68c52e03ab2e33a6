#pragma once

#include "ReferenceModel.h"
#include "model/KeyMapping.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velmora::soak {

// One step of a soak run.
struct SoakAction {
    enum class Kind {
        press,
        release,
        repeat,
        pressSystem,
        releaseSystem,
        repeatSystem,
        noise,
        add,
        update,
        remove,
        toggle,
        assign,
        start,
        untrustedStart,
        stop,
        settle,
    };

    Kind kind = Kind::settle;
    int code = 0;                        // key code, key type or noise subtype
    model::KeyMapping mapping;           // add and update; the id alone for remove and toggle
    std::vector<model::KeyMapping> list; // assign: the list with rows moved or removed

    std::string description() const;
};

// The seeded random stream of a soak run: a few keys that interact (Caps Lock and F18, the
// modifiers, one key outside the vocabulary, media keys) and mappings among them, so edits
// keep changing what those keys do. The same seed gives the same stream.
class SoakStream {
public:
    struct Initial {
        std::vector<model::KeyMapping> mappings;
        CapsLockFlags flags; // as an earlier run may have left them
    };

    explicit SoakStream(std::uint64_t seed)
        : m_random(seed) {}

    Initial initialState();
    // The next step, given the list as it is and the keys held down.
    SoakAction next(const std::vector<model::KeyMapping>& mappings, const std::vector<int>& held,
                    const std::vector<int>& heldSystemKeys);

private:
    SoakAction hardwareStep(const std::vector<int>& held, const std::vector<int>& heldSystemKeys);
    SoakAction editStep(const std::vector<model::KeyMapping>& mappings);
    model::KeyMapping randomMapping();
    model::Uuid randomId();
    model::Uuid someId(const std::vector<model::KeyMapping>& mappings);
    bool chance(double probability);
    template <typename T> const T& pick(const std::vector<T>& values);
    std::size_t below(std::size_t bound);

    std::mt19937_64 m_random;
};

} // namespace velmora::soak
