#pragma once

#include <stdexcept>
#include <string>

namespace darevuze::site_local {

// A refused request: the HTTP status and the Portuguese text that goes out as
// {"erro": ...}.
struct ErroPedido : std::runtime_error {
  ErroPedido(int status, const std::string& mensagem)
      : std::runtime_error(mensagem), status(status) {}
  int status;
};

}  // namespace darevuze::site_local
