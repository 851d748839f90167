#pragma once

namespace darevuze::ui {

// The system's notification sound: MessageBeep(MB_OK) on Windows, the toolkit's
// beep elsewhere. False when the system refused it (Windows only tells); a
// refusal is silence, nothing more. Window thread only.
bool tocar_aviso();

}  // namespace darevuze::ui
