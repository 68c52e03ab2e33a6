#pragma once

#include "platform/Subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::platform {

// A list of observers called synchronously, in subscription order. Observers may subscribe or
// cancel during a notification; a cancelled observer is not called again. The signal may die
// before its subscriptions.
class ChangeSignal {
public:
    using Observer = std::function<void()>;

    [[nodiscard]] Subscription subscribe(Observer observer) {
        const std::uint64_t id = m_state->nextId++;
        m_state->observers.push_back({id, std::make_shared<Observer>(std::move(observer))});
        std::weak_ptr<State> weak = m_state;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) {
                std::erase_if(state->observers, [id](const Entry& e) { return e.id == id; });
            }
        });
    }

    void notify() const {
        if (m_state->observers.empty()) {
            return;
        }
        const std::vector<Entry> snapshot = m_state->observers;
        for (const Entry& entry : snapshot) {
            if (isSubscribed(entry.id)) {
                (*entry.observer)();
            }
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Observer> observer;
    };
    struct State {
        std::vector<Entry> observers;
        std::uint64_t nextId = 0;
    };

    bool isSubscribed(std::uint64_t id) const {
        for (const Entry& entry : m_state->observers) {
            if (entry.id == id) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace velmora::platform
