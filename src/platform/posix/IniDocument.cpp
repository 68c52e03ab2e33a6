#include "platform/posix/IniDocument.h"

#include "platform/posix/IniText.h"

#include <algorithm>

namespace velmora::platform {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isGeneralSection(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "general";
}

bool isComment(std::string_view line) {
    return line.empty() || line.front() == ';' || line.front() == '#';
}

} // namespace

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument document;
    bool general = true; // before any section header
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        Line line{std::string(text.substr(0, end)), general, std::nullopt, false};
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const std::string_view content = trimmed(line.text);
        if (!content.empty() && content.front() == '[') {
            const std::size_t close = content.find(']');
            general = close != std::string_view::npos &&
                      isGeneralSection(unescapedKey(content.substr(1, close - 1)));
            line.isGeneral = general;
            line.isHeader = true;
        } else if (const std::size_t equals = content.find('=');
                   !isComment(content) && equals != std::string_view::npos) {
            line.key = unescapedKey(content.substr(0, equals));
        }
        document.m_lines.push_back(std::move(line));
    }
    return document;
}

std::string IniDocument::text() const {
    std::string text;
    for (const Line& line : m_lines) {
        text += line.text;
        text += '\n';
    }
    return text;
}

std::optional<std::size_t> IniDocument::lastLineOf(std::string_view key) const {
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        if (m_lines[i].isGeneral && m_lines[i].key == key) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::storedValue(std::string_view key) const {
    const auto index = lastLineOf(key);
    if (!index) {
        return std::nullopt;
    }
    const std::string& text = m_lines[*index].text;
    std::string_view value = std::string_view(text).substr(text.find('=') + 1);
    if (!value.empty() && value.back() == '\r') {
        value.remove_suffix(1);
    }
    return std::string(value);
}

// After the last key line of [General]; a file without one gets the section at its start.
std::size_t IniDocument::insertionPoint() {
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].isGeneral && (m_lines[i].key || m_lines[i].isHeader)) {
            last = i;
        }
    }
    if (last) {
        return *last + 1;
    }
    std::vector<Line> section{{"[General]", true, std::nullopt, true}};
    if (!m_lines.empty()) {
        section.push_back({"", true, std::nullopt, false});
    }
    m_lines.insert(m_lines.begin(), section.begin(), section.end());
    return 1;
}

void IniDocument::set(std::string_view key, std::string_view storedValue) {
    Line line{escapedKey(key) + "=" + std::string(storedValue), true, std::string(key), false};
    if (const auto index = lastLineOf(key)) {
        m_lines[*index] = std::move(line);
        return;
    }
    const std::size_t at = insertionPoint();
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniDocument::remove(std::string_view key) {
    std::erase_if(m_lines, [&](const Line& line) { return line.isGeneral && line.key == key; });
}

std::vector<std::string> IniDocument::keys() const {
    std::vector<std::string> keys;
    for (const Line& line : m_lines) {
        if (line.isGeneral && line.key &&
            std::find(keys.begin(), keys.end(), *line.key) == keys.end()) {
            keys.push_back(*line.key);
        }
    }
    return keys;
}

} // namespace velmora::platform
