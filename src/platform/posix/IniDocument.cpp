#include "platform/posix/IniDocument.h"

#include "platform/posix/IniText.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace velmora::platform {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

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
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
        document.m_byteOrderMark = true;
    }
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
    std::string text(m_byteOrderMark ? byteOrderMark : std::string_view());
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
    apply({{std::string(key), std::string(storedValue)}});
}

void IniDocument::remove(std::string_view key) {
    apply({{std::string(key), std::nullopt}});
}

// Linear in the lines and the changes together, so that pruning thousands of keys, or setting
// them, costs one pass and not one per key.
void IniDocument::apply(const Changes& changes) {
    if (changes.empty()) {
        return;
    }
    std::unordered_map<std::string_view, std::size_t> lastLines; // of the keys that are set
    std::vector<bool> removed(m_lines.size(), false);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (!line.isGeneral || !line.key) {
            continue;
        }
        const auto change = changes.find(*line.key);
        if (change == changes.end()) {
            continue;
        }
        if (change->second) {
            lastLines.insert_or_assign(change->first, i);
        } else {
            removed[i] = true;
        }
    }
    std::vector<Line> added;
    for (const auto& [key, storedValue] : changes) {
        if (!storedValue) {
            continue;
        }
        Line line{escapedKey(key) + "=" + *storedValue, true, key, false};
        if (const auto last = lastLines.find(key); last != lastLines.end()) {
            m_lines[last->second] = std::move(line);
        } else {
            added.push_back(std::move(line));
        }
    }
    std::size_t index = 0;
    std::erase_if(m_lines, [&](const Line&) { return removed[index++]; });
    if (!added.empty()) {
        const auto at = static_cast<std::ptrdiff_t>(insertionPoint());
        m_lines.insert(m_lines.begin() + at, std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
    }
}

std::vector<std::string> IniDocument::keys() const {
    std::vector<std::string> keys;
    std::unordered_set<std::string_view> seen;
    for (const Line& line : m_lines) {
        if (line.isGeneral && line.key && seen.insert(*line.key).second) {
            keys.push_back(*line.key);
        }
    }
    return keys;
}

} // namespace velmora::platform
