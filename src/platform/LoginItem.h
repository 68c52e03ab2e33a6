#pragma once

#include <string>

namespace velmora::platform {

// The application's login item: whether it opens at login, and the means to change that.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    virtual bool isEnabled() const = 0;
    // False with `error` set when the change could not be made.
    virtual bool registerItem(std::string& error) = 0;
    virtual bool unregisterItem(std::string& error) = 0;
};

} // namespace velmora::platform
