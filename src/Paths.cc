/*
 * Splits and joins path names purely as text; the last component is cut off first, so a dot in a
 * directory's name starts no extension.
 */
#include "Paths.h"

namespace tessel {
namespace {

std::size_t ExtensionDot(std::string_view component) {
  std::size_t dot = component.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::string_view LastComponent(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view Extension(std::string_view path) {
  std::string_view component = LastComponent(path);
  std::size_t dot = ExtensionDot(component);
  return dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
}

std::string_view BaseName(std::string_view path) {
  std::string_view component = LastComponent(path);
  // Without a dot the count is npos, which substr clips to the whole component.
  return component.substr(0, ExtensionDot(component));
}

std::string DirectoryOf(std::string_view path) {
  // The "/" stays: "a/b.c" gives "a/", and "/b" gives "/".
  std::string_view dir = path.substr(0, path.size() - LastComponent(path).size());
  return dir.empty() ? "." : std::string(dir);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // A "/" after an empty dir would make a relative name absolute.
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace tessel
