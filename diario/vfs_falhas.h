#pragma once

// The logbook's side of the disk fault-injection seam (base/falha_disco.h).

namespace darevuze::diario {

// The name of the SQLite file layer every logbook connection uses: the default
// layer, with the installed injector asked before each open for writing,
// write, sync and truncate (without one, a single atomic load each), so that
// a test can make the disk fail under a logbook already open. Registered on
// first use. Any thread.
const char* vfs_com_falhas();

}  // namespace darevuze::diario
