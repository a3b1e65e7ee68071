// Dependency files in make syntax.
#include "driver/make_dependencies.h"

std::string MakeQuoted(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t backslashes = 0;
  for (char c : name) {
    switch (c) {
      case ' ':
      case '\t':
      case ':':
        // make reads 2N+1 backslashes before a blank or a colon as N
        // backslashes and the character itself; an unquoted colon in a
        // name would end the list of targets ("multiple target patterns").
        out.append(backslashes + 1, '\\');
        break;
      case '$':
        out += '$';
        break;
      case '#':
        out += '\\';
        break;
      default:
        break;
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
    out += c;
  }
  return out;
}

std::string DependencyText(const DependencyRule& rule) {
  std::string text;
  for (std::size_t i = 0; i < rule.targets.size(); ++i) {
    if (i != 0) text += ' ';
    text += rule.targets[i];
  }
  text += ':';
  for (std::size_t i = 0; i < rule.prerequisites.size(); ++i) {
    text += i == 0 ? " " : " \\\n ";
    text += MakeQuoted(rule.prerequisites[i]);
  }
  text += '\n';
  if (rule.phonyIncluded) {
    for (std::size_t i = 1; i < rule.prerequisites.size(); ++i) {
      text += '\n';
      text += MakeQuoted(rule.prerequisites[i]);
      text += ":\n";
    }
  }
  return text;
}
