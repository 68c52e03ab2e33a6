#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::model {

// A 128-bit identifier, written as its canonical 36-character text in upper case.
class Uuid {
public:
    Uuid() = default; // the nil UUID
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes)
        : m_bytes(bytes) {}

    // A fresh version-4 (random) UUID.
    static Uuid random();
    // Accepts the canonical 8-4-4-4-12 form in either letter case.
    static std::optional<Uuid> fromString(std::string_view text);

    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace velmora::model

template <> struct std::hash<velmora::model::Uuid> {
    std::size_t operator()(const velmora::model::Uuid& id) const noexcept;
};
