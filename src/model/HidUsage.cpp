#include "model/HidUsage.h"

#include <array>
#include <utility>

namespace velmora::model {
namespace {

using K = KeyCode;

constexpr std::array<std::pair<KeyCode, std::uint8_t>, 108> usageTable{{
    {K::a, 0x04},
    {K::s, 0x16},
    {K::d, 0x07},
    {K::f, 0x09},
    {K::h, 0x0B},
    {K::g, 0x0A},
    {K::z, 0x1D},
    {K::x, 0x1B},
    {K::c, 0x06},
    {K::v, 0x19},
    {K::b, 0x05},
    {K::q, 0x14},
    {K::w, 0x1A},
    {K::e, 0x08},
    {K::r, 0x15},
    {K::y, 0x1C},
    {K::t, 0x17},
    {K::o, 0x12},
    {K::u, 0x18},
    {K::i, 0x0C},
    {K::p, 0x13},
    {K::l, 0x0F},
    {K::j, 0x0D},
    {K::k, 0x0E},
    {K::n, 0x11},
    {K::m, 0x10},
    {K::one, 0x1E},
    {K::two, 0x1F},
    {K::three, 0x20},
    {K::four, 0x21},
    {K::five, 0x22},
    {K::six, 0x23},
    {K::seven, 0x24},
    {K::eight, 0x25},
    {K::nine, 0x26},
    {K::zero, 0x27},
    {K::capsLock, 0x39},
    {K::escape, 0x29},
    {K::tab, 0x2B},
    {K::space, 0x2C},
    {K::delete_, 0x2A},
    {K::forwardDelete, 0x4C},
    {K::returnKey, 0x28},
    {K::backslash, 0x31},
    {K::grave, 0x35},
    {K::minus, 0x2D},
    {K::equal, 0x2E},
    {K::leftBracket, 0x2F},
    {K::rightBracket, 0x30},
    {K::semicolon, 0x33},
    {K::quote, 0x34},
    {K::comma, 0x36},
    {K::period, 0x37},
    {K::slash, 0x38},
    {K::f1, 0x3A},
    {K::f2, 0x3B},
    {K::f3, 0x3C},
    {K::f4, 0x3D},
    {K::f5, 0x3E},
    {K::f6, 0x3F},
    {K::f7, 0x40},
    {K::f8, 0x41},
    {K::f9, 0x42},
    {K::f10, 0x43},
    {K::f11, 0x44},
    {K::f12, 0x45},
    {K::f13, 0x68},
    {K::f14, 0x69},
    {K::f15, 0x6A},
    {K::f16, 0x6B},
    {K::f17, 0x6C},
    {K::f18, 0x6D},
    {K::f19, 0x6E},
    {K::f20, 0x6F},
    {K::leftArrow, 0x50},
    {K::rightArrow, 0x4F},
    {K::downArrow, 0x51},
    {K::upArrow, 0x52},
    {K::home, 0x4A},
    {K::end, 0x4D},
    {K::pageUp, 0x4B},
    {K::pageDown, 0x4E},
    {K::leftShift, 0xE1},
    {K::rightShift, 0xE5},
    {K::leftControl, 0xE0},
    {K::rightControl, 0xE4},
    {K::leftOption, 0xE2},
    {K::rightOption, 0xE6},
    {K::leftCommand, 0xE3},
    {K::rightCommand, 0xE7},
    {K::keypad0, 0x62},
    {K::keypad1, 0x59},
    {K::keypad2, 0x5A},
    {K::keypad3, 0x5B},
    {K::keypad4, 0x5C},
    {K::keypad5, 0x5D},
    {K::keypad6, 0x5E},
    {K::keypad7, 0x5F},
    {K::keypad8, 0x60},
    {K::keypad9, 0x61},
    {K::keypadDecimal, 0x63},
    {K::keypadMultiply, 0x55},
    {K::keypadPlus, 0x57},
    {K::keypadClear, 0x53},
    {K::keypadDivide, 0x54},
    {K::keypadEnter, 0x58},
    {K::keypadMinus, 0x56},
    {K::keypadEquals, 0x67},
}};

} // namespace

std::optional<std::uint64_t> hidUsageValue(KeyCode key) {
    for (const auto& [code, usage] : usageTable) {
        if (code == key) {
            return hidKeyboardPage | usage;
        }
    }
    return std::nullopt;
}

std::optional<KeyCode> keyCodeForHidUsage(std::uint64_t value) {
    if ((value & ~0xFFULL) != hidKeyboardPage) {
        return std::nullopt;
    }
    for (const auto& [code, usage] : usageTable) {
        if ((hidKeyboardPage | usage) == value) {
            return code;
        }
    }
    return std::nullopt;
}

} // namespace velmora::model
