#pragma once

#include <nlohmann/json.hpp>

namespace darevuze {

// Objects written to files and to the site keep the key order of their tables.
using Json = nlohmann::ordered_json;

// Every file and message of the program escapes non-ASCII characters.
inline std::string json_texto(const Json& j, int indent = -1) {
  return j.dump(indent, ' ', true);
}

}  // namespace darevuze
