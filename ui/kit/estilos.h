#pragma once

#include <QString>

namespace darevuze::ui {

// The one style sheet of the window's entries, combo boxes, check boxes, tables
// and scroll bars. Fonts are not set here, so that each widget's own font holds.
QString estilos();

}  // namespace darevuze::ui
