// Path names as the driver reads them: components are separated by "/", and
// a leading dot does not begin an extension, so a completed name never leaves
// an empty algorithm name.
#pragma once

#include <string>
#include <string_view>

namespace tessel {

std::string_view LastComponent(std::string_view path);
// The text after the last component's last dot; empty without one.
std::string_view Extension(std::string_view path);
// The last component without its extension and its dot.
std::string_view BaseName(std::string_view path);
// The path without its last component: "." for a name without a directory.
std::string DirectoryOf(std::string_view path);
// An empty directory is the current one; a trailing "/" is not doubled.
std::string JoinPath(std::string_view dir, std::string_view name);

}  // namespace tessel
