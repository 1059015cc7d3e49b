// Where the store files live on Linux: $XDG_DATA_HOME/app.tumbleby.desktop, by default
// ~/.local/share/app.tumbleby.desktop. The older product kept its data in the sibling folder
// named after its own identifier.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tumbleby::store {

inline constexpr const char* kDataFolderName = "app.tumbleby.desktop";
inline constexpr const char* kOlderProductFolderName = "app.velsk.desktop";

// Looks a variable up in the environment; empty when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment, with the home folder of the password database when HOME is
// unset.
EnvLookup process_environment();

// An XDG_DATA_HOME that is unset, empty or relative is ignored, as the base-directory rules
// say; without it HOME/.local/share is used. Fails only when neither gives an absolute path.
Result<std::filesystem::path> data_directory(const EnvLookup& env);

// The older product's folder: the data directory's sibling; none when it has no parent.
std::optional<std::filesystem::path> older_product_directory(const std::filesystem::path& data_dir);

}  // namespace tumbleby::store
