#pragma once

// The logbook's side of the disk fault-injection seam (base/falha_disco.h).

namespace darevuze::diario {

// The name of a SQLite file layer that wraps the default one and asks the
// installed injector before each open for writing, write, sync and truncate;
// nullptr (SQLite's default layer) when no injector is installed. Registered
// on first use. Any thread.
const char* vfs_com_falhas();

}  // namespace darevuze::diario
