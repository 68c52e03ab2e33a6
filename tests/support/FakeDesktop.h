#pragma once

#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/LoginItem.h"
#include "platform/ReopenRequests.h"
#include "platform/StatusItem.h"
#include "platform/Workspace.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

class FakeAccessibility : public platform::Accessibility {
public:
    bool isProcessTrusted(bool prompt) override {
        prompts.push_back(prompt);
        return trusted;
    }
    std::optional<platform::Alert> trustAlert() const override { return ownAlert; }
    bool trusted = true;
    std::vector<bool> prompts; // one entry per question: whether it asked with the prompt
    std::optional<platform::Alert> ownAlert; // a platform with a way of its own to grant trust
};

// Answers every alert with the button `answer` and keeps each alert shown.
class FakeAlerts : public platform::Alerts {
public:
    FakeAlerts() = default;
    explicit FakeAlerts(std::size_t button)
        : answer(button) {}
    std::size_t runModal(const platform::Alert& alert) override {
        shown.push_back(alert);
        return answer;
    }
    std::size_t answer = 0;
    std::vector<platform::Alert> shown;
};

class FakeWorkspace : public platform::Workspace {
public:
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class FakeStatusItem : public platform::StatusItem {
public:
    void show() override {
        shown = true;
        ++shows;
    }
    void remove() override { shown = false; }
    bool isShown() const override { return shown; }
    void setRunningIcon(bool isRunning) override { running = isRunning; }
    void setMenu(QMenu* attached) override { menu = attached; }

    bool shown = false;
    int shows = 0;
    std::optional<bool> running;
    QMenu* menu = nullptr;
};

// The platform's reopen requests, made by the test.
class FakeReopenRequests : public platform::ReopenRequests {
public:
    void setHandler(std::function<void(bool)> onReopen) override { handler = std::move(onReopen); }
    // The user opens the running program again; false when nothing listens.
    bool reopen(bool hasVisibleWindows) const {
        if (!handler) {
            return false;
        }
        handler(hasVisibleWindows);
        return true;
    }

    std::function<void(bool)> handler;
};

// A login item held in memory whose changes fail on demand.
class FakeLoginItem : public platform::LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    bool registerItem(std::string& error) override { return change(true, error); }
    bool unregisterItem(std::string& error) override { return change(false, error); }

    bool enabled = false;
    bool fails = false;

private:
    bool change(bool wanted, std::string& error) {
        if (fails) {
            error = "Operation not permitted";
            return false;
        }
        enabled = wanted;
        return true;
    }
};

} // namespace velmora::test
