#pragma once

namespace darevuze::ui {

// The system's notification sound: MessageBeep(MB_OK) on Windows, the toolkit's
// beep elsewhere. Silent where there is none. Window thread only.
void tocar_aviso();

}  // namespace darevuze::ui
