#pragma once

#include <string>
#include <string_view>

namespace darevuze {

// `s` without the blanks (space, tab, line breaks, form feed, vertical tab) at
// either end; other characters, accented letters among them, stay. Any thread.
std::string aparar(std::string_view s);

}  // namespace darevuze
