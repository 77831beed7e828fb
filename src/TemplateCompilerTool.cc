// Writes the C++ source of the compiled built-in templates:
// tessel_template_compiler OUTPUT.cc FUNCTION TEMPLATE...
// Each template is named by its file's name, and FUNCTION lists them. The output is rewritten only
// when it changes, so that an unchanged source is not compiled again.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "TemplateCompiler.h"

namespace {

bool Read(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return in.good() || in.eof();
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: tessel_template_compiler OUTPUT.cc FUNCTION TEMPLATE...\n";
    return 2;
  }
  std::vector<tessel::Template::NamedTemplate> templates;
  for (int i = 3; i < argc; ++i) {
    tessel::Template::NamedTemplate& named = templates.emplace_back();
    named.name = NameOf(argv[i]);
    if (!Read(argv[i], named.text)) {
      std::cerr << "tessel_template_compiler: unable to read " << argv[i] << "\n";
      return 1;
    }
  }
  std::string source;
  try {
    source = tessel::Template::CompiledSource(templates, argv[2]);
  } catch (const tessel::Template::CompileError& error) {
    std::cerr << "tessel_template_compiler: template " << error.name << ", line " << error.line
              << ": " << error.reason << "\n";
    return 1;
  }
  std::string old;
  if (Read(argv[1], old) && old == source) return 0;
  std::ofstream out(argv[1], std::ios::binary);
  out << source;
  return out.flush() ? 0 : 1;
}
