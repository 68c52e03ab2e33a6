#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::platform {

// Replaces the file at `path` with `bytes` in one step, so a reader sees the old contents or
// the new, never a part. The bytes go to a fresh file beside it, with a unique name and
// created exclusively (so a link planted there is never followed), reach the disk, and are
// renamed over `path`; a link at `path` itself is replaced, not followed. The new file keeps
// the permissions of the one it replaces (owner only when there was none).
//
// A file that is read-only (no write permission for anyone, or none for this user) is left as
// it is: the user asked for that. On failure `error` names the file and the reason.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes, std::string& error);

} // namespace velmora::platform
