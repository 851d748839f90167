#pragma once

#include <QString>

namespace darevuze::ui {

// Saves PNGs of the login screen, of each page and of the settings dialog, at
// 1120 x 760 with demo data, into `pasta`, for reviewing the look. Uses a private
// application-data folder and never calls the site. Returns the exit code.
// Window thread only.
int capturar(const QString& pasta);

}  // namespace darevuze::ui
