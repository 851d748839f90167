#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace darevuze::diario {

// darevuze-diario [--banco ARQUIVO] listar
// darevuze-diario [--banco ARQUIVO] exportar --voo N --formato gpx|kml|csv|replay [--saida ARQUIVO]
// 0 on success, 2 on bad arguments, a missing logbook or flight (one line on `erro`).
int principal(const std::vector<std::string>& args, std::ostream& saida, std::ostream& erro);

}  // namespace darevuze::diario
