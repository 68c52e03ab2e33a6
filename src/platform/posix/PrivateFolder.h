#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::platform {

// Why `folder` cannot hold channels private to this user, or an empty text when it can. An
// absent folder is made first, with mode 0700. An existing one must be a real folder (a link is
// refused) that belongs to this user, that nobody else can enter, and whose parent nobody else
// can move it out of.
std::string makePrivateFolder(const std::filesystem::path& folder);

// The folders a channel of this user named `name` may live in, most preferred first: the
// session's runtime folder, then the temporary folder (shared, so another user may have taken
// the name first), then the user's cache folder.
std::vector<std::filesystem::path> privateFolderCandidates(const std::string& name);

} // namespace velmora::platform
