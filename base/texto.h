#pragma once

#include <string>
#include <string_view>

namespace darevuze {

// `s` without the blanks (space, tab, line breaks, form feed, vertical tab) at
// either end; other characters, accented letters among them, stay. Any thread.
std::string aparar(std::string_view s);

// Text a Windows library wrote in the ANSI code page (Windows-1252, Brazil's
// and western Europe's), as UTF-8: "n\xE3o" gives "não". Text that is already
// valid UTF-8 stays as it is. A byte the code page leaves undefined becomes
// U+FFFD. Any thread.
std::string utf8_do_windows(std::string_view s);

}  // namespace darevuze
