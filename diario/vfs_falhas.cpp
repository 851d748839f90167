/*
 * Provides an SQLite VFS that stands in front of the default one and can make chosen disk
 * operations fail before they reach it. The first call registers it; each file it opens then gets
 * a method table whose entries forward to the default layer's own file. Opens, writes,
 * truncations, syncs and the first shared-memory mapping first ask falha_injetada, whose nonzero
 * errno becomes an SQLite result code. That errno is also kept per thread, for SQLite to ask for
 * afterwards.
 */
#include "diario/vfs_falhas.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "base/falha_disco.h"

namespace darevuze::diario {

namespace {

constexpr const char* NOME = "darevuze-falhas";

// Both are filled once, before registration. `vfs` must be static, as SQLite keeps the pointer to
// it.
sqlite3_vfs* base_vfs = nullptr;
sqlite3_vfs vfs{};
// The errno of this thread's last injected failure, for sqlite3_system_errno.
thread_local int ultimo_erro = 0;

// SQLite allocates this struct and the default layer's file as one piece of szOsFile bytes. `nome`
// is not owned: SQLite keeps it valid until the file is closed, and it is null for a temporary
// file.
struct Arquivo {
  sqlite3_file base;  // first: SQLite sees this
  const char* nome;
  sqlite3_file* real;  // the default layer's file, right after this struct
};

sqlite3_file* real(sqlite3_file* f) {
  return reinterpret_cast<Arquivo*>(f)->real;
}

// Gives SQLITE_OK, which is zero, when nothing is to fail, so callers go on to the real operation.
// ENOSPC becomes SQLITE_FULL whatever the operation; another errno, such as EIO, becomes the
// caller's `rc_falha`.
int injetar(sqlite3_file* f, OperacaoDisco op, std::size_t bytes, int rc_falha) {
  const char* nome = reinterpret_cast<Arquivo*>(f)->nome;
  const int e = falha_injetada(op, nome ? nome : "", bytes);
  // Kept until the next operation: SQLite may ask for it more than once.
  ultimo_erro = e;
  if (!e) return SQLITE_OK;
  return e == ENOSPC ? SQLITE_FULL : rc_falha;
}

// Closes the default layer's file only; the memory of both belongs to SQLite.
int fechar(sqlite3_file* f) {
  return real(f)->pMethods->xClose(real(f));
}
int ler(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
  return real(f)->pMethods->xRead(real(f), p, n, o);
}
// The failure is decided before the real call, so a write made to fail leaves the file as it was.
int escrever(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  if (const int rc =
          injetar(f, OperacaoDisco::escrever, static_cast<std::size_t>(n), SQLITE_IOERR_WRITE))
    return rc;
  return real(f)->pMethods->xWrite(real(f), p, n, o);
}
// Asked about as a write of zero bytes.
int truncar(sqlite3_file* f, sqlite3_int64 n) {
  if (const int rc = injetar(f, OperacaoDisco::escrever, 0, SQLITE_IOERR_TRUNCATE)) return rc;
  return real(f)->pMethods->xTruncate(real(f), n);
}
int sincronizar(sqlite3_file* f, int flags) {
  if (const int rc = injetar(f, OperacaoDisco::descarregar, 0, SQLITE_IOERR_FSYNC)) return rc;
  return real(f)->pMethods->xSync(real(f), flags);
}
int tamanho(sqlite3_file* f, sqlite3_int64* n) {
  return real(f)->pMethods->xFileSize(real(f), n);
}
int travar(sqlite3_file* f, int n) {
  return real(f)->pMethods->xLock(real(f), n);
}
int destravar(sqlite3_file* f, int n) {
  return real(f)->pMethods->xUnlock(real(f), n);
}
int verificar_trava(sqlite3_file* f, int* r) {
  return real(f)->pMethods->xCheckReservedLock(real(f), r);
}
int controle(sqlite3_file* f, int op, void* arg) {
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int setor(sqlite3_file* f) {
  return real(f)->pMethods->xSectorSize(real(f));
}
int caracteristicas(sqlite3_file* f) {
  return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int shm_mapear(sqlite3_file* f, int i, int n, int e, void volatile** p) {
  // The shared-memory index is a file created beside the logbook, even by a
  // reader: a folder that refuses it refuses every reader in WAL mode.
  if (i == 0) {
    // For a logbook "voo.db" the name asked about is "voo.db-shm". Later regions belong to the
    // same file and are not asked about again.
    const char* nome = reinterpret_cast<Arquivo*>(f)->nome;
    const int erro =
        falha_injetada(OperacaoDisco::criar, std::string(nome ? nome : "") + "-shm", 0);
    ultimo_erro = erro;
    if (erro) return SQLITE_READONLY_CANTINIT;
  }
  return real(f)->pMethods->xShmMap(real(f), i, n, e, p);
}
int shm_travar(sqlite3_file* f, int o, int n, int fl) {
  return real(f)->pMethods->xShmLock(real(f), o, n, fl);
}
void shm_barreira(sqlite3_file* f) {
  real(f)->pMethods->xShmBarrier(real(f));
}
int shm_desmapear(sqlite3_file* f, int apagar) {
  return real(f)->pMethods->xShmUnmap(real(f), apagar);
}
int buscar(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  return real(f)->pMethods->xFetch(real(f), o, n, p);
}
int soltar(sqlite3_file* f, sqlite3_int64 o, void* p) {
  return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// Positional, so the order must be that of sqlite3_io_methods. Version 3 tells SQLite that the
// shared-memory and fetch entries may be called, which takes a default layer that has them as
// well.
const sqlite3_io_methods metodos = {
    3,
    fechar,
    ler,
    escrever,
    truncar,
    sincronizar,
    tamanho,
    travar,
    destravar,
    verificar_trava,
    controle,
    setor,
    caracteristicas,
    shm_mapear,
    shm_travar,
    shm_barreira,
    shm_desmapear,
    buscar,
    soltar,
};

int abrir(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* saida) {
  auto* a = reinterpret_cast<Arquivo*>(f);
  // SQLite calls xClose after a failed open only if pMethods is set, so null here means a refused
  // open leaves nothing to close.
  a->base.pMethods = nullptr;
  a->nome = nome;
  a->real = reinterpret_cast<sqlite3_file*>(a + 1);
  {
    // An open for reading and writing is asked about as a creation, even when the file already
    // exists.
    const auto op = flags & SQLITE_OPEN_READWRITE ? OperacaoDisco::criar : OperacaoDisco::ler;
    const int e = falha_injetada(op, nome ? nome : "", 0);
    ultimo_erro = e;
    if (e) return SQLITE_CANTOPEN;
  }
  const int rc = base_vfs->xOpen(base_vfs, nome, a->real, flags, saida);
  // A file the default layer opened is closed through our methods.
  if (a->real->pMethods) a->base.pMethods = &metodos;
  return rc;
}

int apagar(sqlite3_vfs*, const char* nome, int sinc) {
  return base_vfs->xDelete(base_vfs, nome, sinc);
}
int acesso(sqlite3_vfs*, const char* nome, int flags, int* r) {
  return base_vfs->xAccess(base_vfs, nome, flags, r);
}
int caminho(sqlite3_vfs*, const char* nome, int n, char* saida) {
  return base_vfs->xFullPathname(base_vfs, nome, n, saida);
}
int aleatorio(sqlite3_vfs*, int n, char* saida) {
  return base_vfs->xRandomness(base_vfs, n, saida);
}
int dormir(sqlite3_vfs*, int us) {
  return base_vfs->xSleep(base_vfs, us);
}
int agora(sqlite3_vfs*, double* t) {
  return base_vfs->xCurrentTime(base_vfs, t);
}
// An injected errno wins over the system's. Reads and locks do not reset it; the next operation
// that asks falha_injetada on this thread does.
int ultimo(sqlite3_vfs*, int n, char* saida) {
  if (ultimo_erro) return ultimo_erro;
  return base_vfs->xGetLastError(base_vfs, n, saida);
}
int agora64(sqlite3_vfs*, sqlite3_int64* t) {
  return base_vfs->xCurrentTimeInt64(base_vfs, t);
}

}  // namespace

const char* vfs_com_falhas() {
  static std::once_flag uma;
  std::call_once(uma, [] {
    base_vfs = sqlite3_vfs_find(nullptr);
    // Version 2 is the first with xCurrentTimeInt64.
    vfs.iVersion = 2;
    // Room for our struct and, right after it, the default layer's file, where abrir places
    // `real`.
    vfs.szOsFile = static_cast<int>(sizeof(Arquivo)) + base_vfs->szOsFile;
    vfs.mxPathname = base_vfs->mxPathname;
    vfs.zName = NOME;
    vfs.xOpen = abrir;
    vfs.xDelete = apagar;
    vfs.xAccess = acesso;
    vfs.xFullPathname = caminho;
    vfs.xRandomness = aleatorio;
    vfs.xSleep = dormir;
    vfs.xCurrentTime = agora;
    vfs.xGetLastError = ultimo;
    vfs.xCurrentTimeInt64 = agora64;
    // The 0 keeps the default VFS as it is: only connections that name this one meet injected
    // failures.
    sqlite3_vfs_register(&vfs, 0);
  });
  return NOME;
}

}  // namespace darevuze::diario
