#include "model/MappingJson.h"

#include "model/Overloaded.h"

#include <nlohmann/json.hpp>

#include <array>
#include <climits>
#include <variant>

namespace velmora::model {
namespace {

using Json = nlohmann::json;

// Mirrors the coding-path style of decoding errors: "[2].targetAction.key._0".
class Path {
public:
    Path() = default;
    Path member(std::string_view name) const { return Path(m_text + "." + std::string(name)); }
    Path element(std::size_t index) const {
        return Path(m_text + "[" + std::to_string(index) + "]");
    }
    std::string text() const { return m_text.empty() ? "the document" : trimmed(); }

private:
    explicit Path(std::string text)
        : m_text(std::move(text)) {}
    std::string trimmed() const { return m_text[0] == '.' ? m_text.substr(1) : m_text; }

    std::string m_text;
};

// The first error wins; later checks are skipped once one is recorded.
class Reader {
public:
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

    void fail(std::string kind, const std::string& message, const Path& path) {
        if (!failed()) {
            m_error = kind + ": " + message + " (at " + path.text() + ")";
        }
    }

    const Json* member(const Json& object, std::string_view name, const Path& path) {
        const auto found = object.find(name);
        if (found == object.end()) {
            fail("keyNotFound", "No value associated with key \"" + std::string(name) + "\".",
                 path);
            return nullptr;
        }
        return &*found;
    }

    const Json* object(const Json* value, const Path& path) {
        if (value != nullptr && !value->is_object()) {
            fail("typeMismatch",
                 "Expected to decode a keyed container but found " +
                     std::string(value->type_name()) + " instead.",
                 path);
            return nullptr;
        }
        return value;
    }

    std::optional<long long> integer(const Json* value, const Path& path) {
        if (value == nullptr) {
            return std::nullopt;
        }
        if (value->is_number_integer() && !value->is_number_unsigned()) {
            return value->get<long long>();
        }
        if (value->is_number_unsigned() &&
            value->get<unsigned long long>() <= static_cast<unsigned long long>(LLONG_MAX)) {
            return static_cast<long long>(value->get<unsigned long long>());
        }
        fail("typeMismatch",
             "Expected to decode Int but found " + std::string(value->type_name()) + " instead.",
             path);
        return std::nullopt;
    }

    std::optional<bool> boolean(const Json* value, const Path& path) {
        if (value == nullptr) {
            return std::nullopt;
        }
        if (!value->is_boolean()) {
            fail("typeMismatch",
                 "Expected to decode Bool but found " + std::string(value->type_name()) +
                     " instead.",
                 path);
            return std::nullopt;
        }
        return value->get<bool>();
    }

    // The single member of a case container whose name is one of `cases`.
    std::optional<std::size_t>
    singleCase(const Json& object, std::span<const std::string_view> cases, const Path& path) {
        std::optional<std::size_t> found;
        int count = 0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (object.contains(cases[i])) {
                found = i;
                ++count;
            }
        }
        if (count != 1) {
            fail("typeMismatch", "Invalid number of keys found, expected one.", path);
            return std::nullopt;
        }
        return found;
    }

private:
    std::string m_error;
};

std::optional<KeyCode> readKeyCode(Reader& reader, const Json& payload, const Path& path) {
    const Path codePath = path.member("_0");
    const auto raw = reader.integer(reader.member(payload, "_0", path), codePath);
    if (!raw) {
        return std::nullopt;
    }
    const auto key = keyCodeFromRaw(*raw);
    if (!key) {
        reader.fail("dataCorrupted",
                    "Cannot initialize KeyCode from invalid Int value " + std::to_string(*raw) +
                        ".",
                    codePath);
    }
    return key;
}

std::optional<SystemKeyID> readSystemKey(Reader& reader, const Json& payload, const Path& path) {
    const Path codePath = path.member("_0");
    const auto raw = reader.integer(reader.member(payload, "_0", path), codePath);
    if (!raw) {
        return std::nullopt;
    }
    const auto key = systemKeyFromRaw(*raw);
    if (!key) {
        reader.fail("dataCorrupted",
                    "Cannot initialize SystemKeyID from invalid Int value " + std::to_string(*raw) +
                        ".",
                    codePath);
    }
    return key;
}

std::optional<Modifiers> readModifiers(Reader& reader, const Json* value, const Path& path) {
    const Json* object = reader.object(value, path);
    if (object == nullptr) {
        return std::nullopt;
    }
    const auto read = [&](std::string_view name) {
        return reader.boolean(reader.member(*object, name, path), path.member(name));
    };
    const auto command = read("command");
    const auto option = read("option");
    const auto control = read("control");
    const auto shift = read("shift");
    if (reader.failed()) {
        return std::nullopt;
    }
    return Modifiers{*command, *option, *control, *shift};
}

constexpr std::array<std::string_view, 2> sourceCases{"regular", "system"};
constexpr std::array<std::string_view, 3> targetCases{"block", "key", "combination"};

std::optional<SourceKey> readSourceKey(Reader& reader, const Json* value, const Path& path) {
    const Json* object = reader.object(value, path);
    if (object == nullptr) {
        return std::nullopt;
    }
    const auto which = reader.singleCase(*object, sourceCases, path);
    if (!which) {
        return std::nullopt;
    }
    const std::string_view name = sourceCases[*which];
    const Path casePath = path.member(name);
    const Json* payload = reader.object(&object->at(name), casePath);
    if (payload == nullptr) {
        return std::nullopt;
    }
    if (*which == 0) {
        const auto key = readKeyCode(reader, *payload, casePath);
        return key ? std::optional(SourceKey::regular(*key)) : std::nullopt;
    }
    const auto key = readSystemKey(reader, *payload, casePath);
    return key ? std::optional(SourceKey::system(*key)) : std::nullopt;
}

std::optional<TargetAction> readTargetAction(Reader& reader, const Json* value, const Path& path) {
    const Json* object = reader.object(value, path);
    if (object == nullptr) {
        return std::nullopt;
    }
    const auto which = reader.singleCase(*object, targetCases, path);
    if (!which) {
        return std::nullopt;
    }
    const std::string_view name = targetCases[*which];
    const Path casePath = path.member(name);
    const Json* payload = reader.object(&object->at(name), casePath);
    if (payload == nullptr) {
        return std::nullopt;
    }
    if (*which == 0) {
        return TargetAction::block();
    }
    const auto key = readKeyCode(reader, *payload, casePath);
    if (!key) {
        return std::nullopt;
    }
    if (*which == 1) {
        return TargetAction::key(*key);
    }
    const auto modifiers =
        readModifiers(reader, reader.member(*payload, "_1", casePath), casePath.member("_1"));
    return modifiers ? std::optional(TargetAction::combination(*key, *modifiers)) : std::nullopt;
}

std::optional<Uuid> readId(Reader& reader, const Json* value, const Path& path) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        reader.fail("typeMismatch",
                    "Expected to decode String but found " + std::string(value->type_name()) +
                        " instead.",
                    path);
        return std::nullopt;
    }
    auto id = Uuid::fromString(value->get_ref<const std::string&>());
    if (!id) {
        reader.fail("dataCorrupted", "Attempted to decode UUID from invalid UUID string.", path);
    }
    return id;
}

std::optional<KeyMapping> readMapping(Reader& reader, const Json& value, const Path& path) {
    const Json* object = reader.object(&value, path);
    if (object == nullptr) {
        return std::nullopt;
    }
    const auto id = readId(reader, reader.member(*object, "id", path), path.member("id"));
    const auto source =
        readSourceKey(reader, reader.member(*object, "sourceKey", path), path.member("sourceKey"));
    const auto target = readTargetAction(reader, reader.member(*object, "targetAction", path),
                                         path.member("targetAction"));
    const auto enabled =
        reader.boolean(reader.member(*object, "isEnabled", path), path.member("isEnabled"));
    if (reader.failed()) {
        return std::nullopt;
    }
    return KeyMapping{*id, *source, *target, *enabled};
}

// The stored form is fixed, so it is written directly: an edit of a long list saves quickly.
void appendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void appendKeyPayload(std::string& out, int raw) {
    out += R"({"_0":)";
    out += std::to_string(raw);
    out += '}';
}

void appendSource(std::string& out, const SourceKey& source) {
    if (const auto key = source.regularKey()) {
        out += R"({"regular":)";
        appendKeyPayload(out, rawValue(*key));
    } else {
        out += R"({"system":)";
        appendKeyPayload(out, rawValue(*source.systemKey()));
    }
    out += '}';
}

void appendModifiers(std::string& out, const Modifiers& m) {
    out += R"({"command":)";
    appendBool(out, m.command);
    out += R"(,"option":)";
    appendBool(out, m.option);
    out += R"(,"control":)";
    appendBool(out, m.control);
    out += R"(,"shift":)";
    appendBool(out, m.shift);
    out += '}';
}

void appendTarget(std::string& out, const TargetAction& action) {
    std::visit(Overloaded{
                   [&](const TargetAction::Block&) { out += R"({"block":{})"; },
                   [&](const TargetAction::Key& key) {
                       out += R"({"key":)";
                       appendKeyPayload(out, rawValue(key.key));
                   },
                   [&](const TargetAction::Combination& combination) {
                       out += R"({"combination":{"_0":)";
                       out += std::to_string(rawValue(combination.key));
                       out += R"(,"_1":)";
                       appendModifiers(out, combination.modifiers);
                       out += '}';
                   },
               },
               action.value());
    out += '}';
}

} // namespace

std::string encodeMappings(std::span<const KeyMapping> mappings) {
    std::string out = "[";
    out.reserve(2 + mappings.size() * 160);
    for (const KeyMapping& mapping : mappings) {
        if (out.size() > 1) {
            out += ',';
        }
        out += R"({"id":")";
        out += mapping.id.toString();
        out += R"(","sourceKey":)";
        appendSource(out, mapping.sourceKey);
        out += R"(,"targetAction":)";
        appendTarget(out, mapping.targetAction);
        out += R"(,"isEnabled":)";
        appendBool(out, mapping.isEnabled);
        out += '}';
    }
    out += ']';
    return out;
}

MappingsDecodeResult decodeMappings(std::string_view document) {
    const Json parsed = Json::parse(document, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        return {std::nullopt, "dataCorrupted: The given data was not valid JSON."};
    }
    Reader reader;
    if (!parsed.is_array()) {
        reader.fail("typeMismatch",
                    "Expected to decode an array but found " + std::string(parsed.type_name()) +
                        " instead.",
                    Path());
        return {std::nullopt, reader.error()};
    }
    std::vector<KeyMapping> mappings;
    mappings.reserve(parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        auto mapping = readMapping(reader, parsed[i], Path().element(i));
        if (!mapping) {
            return {std::nullopt, reader.error()};
        }
        mappings.push_back(*mapping);
    }
    return {std::move(mappings), {}};
}

} // namespace velmora::model
