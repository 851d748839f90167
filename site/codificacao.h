#pragma once

#include <string>
#include <string_view>

namespace darevuze::site {

// Percent-encodes every byte except ASCII letters, digits and the characters of
// `livres`: "%" and two upper-case hexadecimal digits per UTF-8 byte. With
// `espaco_mais` a blank becomes "+" (the form encoding of web forms). Any thread.
std::string por_cento(std::string_view valor, std::string_view livres, bool espaco_mais = false);

}  // namespace darevuze::site
