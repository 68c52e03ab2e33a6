#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <utility>

namespace velmora::platform::mac {

// Owns one reference to a Core Foundation object (one from a Create or Copy call) and releases
// it when it goes. Empty when the call returned NULL.
template <typename Ref> class ScopedCF {
public:
    ScopedCF() = default;
    explicit ScopedCF(Ref ref)
        : m_ref(ref) {}
    ScopedCF(ScopedCF&& other) noexcept
        : m_ref(std::exchange(other.m_ref, nullptr)) {}
    ScopedCF& operator=(ScopedCF&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.m_ref, nullptr));
        }
        return *this;
    }
    ScopedCF(const ScopedCF&) = delete;
    ScopedCF& operator=(const ScopedCF&) = delete;
    ~ScopedCF() { reset(); }

    Ref get() const { return m_ref; }
    explicit operator bool() const { return m_ref != nullptr; }

    void reset(Ref ref = nullptr) {
        if (m_ref != nullptr) {
            CFRelease(m_ref);
        }
        m_ref = ref;
    }

private:
    Ref m_ref = nullptr;
};

} // namespace velmora::platform::mac
