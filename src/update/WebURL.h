#pragma once

#include <string_view>

namespace velmora::core {

// Whether the text is a well-formed absolute http or https URL with a host (RFC 3986, ASCII
// only). The download page comes from the network: anything else, such as file:, javascript:
// or a custom scheme, could hand the text to another program than the browser.
bool isWebURL(std::string_view text);

} // namespace velmora::core
