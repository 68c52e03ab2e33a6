#include "MappingNotation.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmora::test {
namespace {

[[noreturn]] void invalid(std::string_view notation) {
    std::fprintf(stderr, "invalid mapping notation: %.*s\n", static_cast<int>(notation.size()),
                 notation.data());
    std::abort();
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

model::SourceKey source(std::string_view name, std::string_view notation) {
    if (name.starts_with("sys.")) {
        const auto key = model::systemKeyFromCaseName(name.substr(4));
        return key ? model::SourceKey::system(*key)
                   : (invalid(notation), model::SourceKey::regular({}));
    }
    const auto key = model::keyCodeFromCaseName(name);
    return key ? model::SourceKey::regular(*key)
               : (invalid(notation), model::SourceKey::regular({}));
}

model::TargetAction target(std::string_view text, std::string_view notation) {
    if (text == "block") {
        return model::TargetAction::block();
    }
    model::Modifiers modifiers;
    bool combination = false;
    for (std::size_t plus = text.find('+'); plus != std::string_view::npos; plus = text.find('+')) {
        const std::string_view name = text.substr(0, plus);
        combination = true;
        if (name == "cmd") {
            modifiers.command = true;
        } else if (name == "opt") {
            modifiers.option = true;
        } else if (name == "ctrl") {
            modifiers.control = true;
        } else if (name == "shift") {
            modifiers.shift = true;
        } else if (name != "none") {
            invalid(notation);
        }
        text.remove_prefix(plus + 1);
    }
    const auto key = model::keyCodeFromCaseName(text);
    if (!key) {
        invalid(notation);
    }
    return combination ? model::TargetAction::combination(*key, modifiers)
                       : model::TargetAction::key(*key);
}

} // namespace

model::KeyMapping mapping(std::string_view notation) {
    const std::size_t arrow = notation.find("->");
    if (arrow == std::string_view::npos) {
        invalid(notation);
    }
    std::string_view rest = trim(notation.substr(arrow + 2));
    bool enabled = true;
    if (rest.ends_with(" off")) {
        enabled = false;
        rest = trim(rest.substr(0, rest.size() - 4));
    }
    return model::KeyMapping{model::Uuid::random(),
                             source(trim(notation.substr(0, arrow)), notation),
                             target(rest, notation), enabled};
}

std::vector<model::KeyMapping> mappings(std::initializer_list<std::string_view> notations) {
    std::vector<model::KeyMapping> list;
    for (const std::string_view notation : notations) {
        list.push_back(mapping(notation));
    }
    return list;
}

} // namespace velmora::test
