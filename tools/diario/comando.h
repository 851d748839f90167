#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace darevuze::diario {

// darevuze-diario [--banco ARQUIVO] listar
// darevuze-diario [--banco ARQUIVO] exportar --voo N --formato gpx|kml|csv|replay [--saida ARQUIVO]
// 0 on success; 2 on bad arguments, a missing logbook or flight; 1 when the
// export cannot be written (the file that was there stays as it was) or the
// output fails. One line on `erro` for each failure; never throws.
int principal(const std::vector<std::string>& args, std::ostream& saida, std::ostream& erro);

}  // namespace darevuze::diario
