// Our stand-in SimConnect.dll: the functions the adapter takes, with the
// signatures and message layouts of sources/simconnect_api.h, in front of a
// simulator that the test program drives (tests/windows/simulador_falso.h).
// Built a second time with DAREVUZE_ISCA as a decoy that must never be loaded.
#define DAREVUZE_DLL_FALSA
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "sources/simconnect_api.h"
#include "tests/windows/simulador_falso.h"

namespace sc = darevuze::fontes::simconnect;
using darevuze::teste::SimuladorFalso;
using darevuze::teste::Trava;

namespace {

// Finds the state that the running program shares with this DLL, by calling a function the program
// exports. The lookup runs once; a null result is kept too, so each entry point checks for it
// before taking the lock.
SimuladorFalso* sim() {
  static SimuladorFalso* s = [] {
    using Fn = SimuladorFalso* (*)();
    // A null module name means the process's executable, not this DLL.
    FARPROC p = GetProcAddress(GetModuleHandleW(nullptr), "darevuze_simulador_falso");
    return p ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p))() : nullptr;
  }();
  return s;
}

#ifndef DAREVUZE_ISCA

// The order of these in a definition is the order of the doubles in its data messages.
struct Datum {
  std::string nome, unidade;
};

// `intervalo` counts the frames skipped between two sends: 0 sends each frame, 2 sends one in
// three.
struct Pedido {
  DWORD definicao;
  DWORD intervalo;
  long long primeiro;  // first frame sent
};

// Exceptions and the quit message keep `quadro` at -1, so handing them out leaves the shared
// `ultimo_quadro` alone.
struct Mensagem {
  std::vector<unsigned char> bytes;
  long long quadro = -1;  // the frame of a data message
};

// What the HANDLE points to: SimConnect_Open allocates it, SimConnect_Close deletes it, and the
// entry points touch it only while holding the Trava.
struct Conexao {
  std::map<DWORD, std::vector<Datum>> definicoes;
  std::map<DWORD, Pedido> pedidos;
  std::deque<Mensagem> fila;
  std::vector<unsigned char> atual;  // handed out last; valid until the next call
  DWORD envio = 0;
  bool sem_envio = false;       // the last packet's id is not told
  long long ultimo_quadro = 0;  // frames up to this one are made
  // Set once the quit message is queued: from then on no frames are made, and the queue only
  // empties.
  bool saiu = false;
};

template <typename T>
Mensagem mensagem(const T& cabeca) {
  Mensagem m;
  m.bytes.resize(sizeof cabeca);
  std::memcpy(m.bytes.data(), &cabeca, sizeof cabeca);
  return m;
}

// Queues the refusal instead of returning it, so the caller meets it in a later dispatch. It
// carries the current `envio`, which must already be counted up for the refused packet. For a
// variable, `indice` is the parameter's position counted from 1 with the handle: 3 is the name, 4
// the unit.
void excecao(Conexao& c, DWORD codigo, DWORD indice) {
  const sc::RecebidoExcecao e{
      sizeof(sc::RecebidoExcecao), 4, sc::RECV_EXCEPTION, codigo, c.envio, indice};
  c.fila.push_back(mensagem(e));
}

// A value depends only on the frame number: 2459 with `por_quadro` 1 reads 2469 at frame 10. An
// unknown name reads 0.
double valor_de(const SimuladorFalso& s, const std::string& nome, long long quadro) {
  for (int i = 0; i < s.n_variaveis; ++i)
    if (nome == s.variaveis[i].nome)
      return s.variaveis[i].valor + static_cast<double>(quadro) * s.variaveis[i].por_quadro;
  return 0;
}

// Every frame since the last dispatch, as the requests ask for them.
void fazer_quadros(SimuladorFalso& s, Conexao& c) {
  // Starts one past the last frame made, so none is sent twice. After a gap from frame 100 to
  // 30000 it starts at 10000, and the frames between are dropped.
  const long long agora = darevuze::teste::quadro_atual(s);
  // A long backlog stays whole, so that a reader can fall behind by thousands.
  for (long long k = std::max(c.ultimo_quadro + 1, agora - 20000); k <= agora; ++k) {
    for (const auto& [id, p] : c.pedidos) {
      // With `primeiro` 11 and `intervalo` 2, frames 11, 14 and 17 pass. Widening before the + 1
      // keeps the largest DWORD from wrapping to a zero divisor.
      if (k < p.primeiro || (k - p.primeiro) % (static_cast<long long>(p.intervalo) + 1) != 0)
        continue;
      // Read anew for each frame, so a variable added after the request joins the frames made
      // later.
      const std::vector<Datum>& def = c.definicoes[p.definicao];
      const sc::RecebidoDados d{
          static_cast<DWORD>(sizeof(sc::RecebidoDados) + def.size() * sizeof(double)),
          4,
          sc::RECV_SIMOBJECT_DATA,
          id,
          sc::OBJETO_USUARIO,
          p.definicao,
          0,
          1,
          1,
          static_cast<DWORD>(def.size())};
      Mensagem m = mensagem(d);
      // The doubles follow the header without gaps, matching the size and count set above. A
      // refused variable is not in `def`, so the values after it move up one place.
      for (const Datum& x : def) {
        const double v = valor_de(s, x.nome, k);
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        m.bytes.insert(m.bytes.end(), b, b + sizeof v);
      }
      m.quadro = k;
      c.fila.push_back(std::move(m));
    }
  }
  // Keeps the mark from moving back if the current frame number is lower than before.
  c.ultimo_quadro = std::max(c.ultimo_quadro, agora);
}

#endif

}  // namespace

#define EXPORTA extern "C" __declspec(dllexport)

#ifdef DAREVUZE_ISCA

// The decoy: loading it is the fault the tests look for.
BOOL WINAPI DllMain(HINSTANCE, DWORD motivo, LPVOID) {
  // Runs as the library loads, so the mark is set even if no function is ever called.
  if (motivo == DLL_PROCESS_ATTACH && sim()) sim()->isca_carregada = 1;
  return TRUE;
}

EXPORTA HRESULT __stdcall SimConnect_Open(HANDLE*, const char*, HWND, DWORD, HANDLE, DWORD) {
  return E_FAIL;
}
EXPORTA HRESULT __stdcall SimConnect_Close(HANDLE) {
  return E_FAIL;
}
EXPORTA HRESULT __stdcall SimConnect_AddToDataDefinition(HANDLE, DWORD, const char*, const char*,
                                                         DWORD, float, DWORD) {
  return E_FAIL;
}
EXPORTA HRESULT __stdcall SimConnect_RequestDataOnSimObject(HANDLE, DWORD, DWORD, DWORD, DWORD,
                                                            DWORD, DWORD, DWORD, DWORD) {
  return E_FAIL;
}
EXPORTA HRESULT __stdcall SimConnect_GetNextDispatch(HANDLE, sc::Recebido**, DWORD*) {
  return E_FAIL;
}
EXPORTA HRESULT __stdcall SimConnect_GetLastSentPacketID(HANDLE, DWORD*) {
  return E_FAIL;
}

#else

EXPORTA HRESULT __stdcall SimConnect_Open(HANDLE* h, const char* nome, HWND, DWORD, HANDLE, DWORD) {
  SimuladorFalso* s = sim();
  if (!s || !h || !nome) return E_FAIL;
  Trava t(*s);
  // Counts attempts, including those refused on the next line.
  ++s->aberturas;
  if (s->resultado_abrir != S_OK) return s->resultado_abrir;
  auto* c = new Conexao;
  // Frames from before the connection are never sent to it.
  c->ultimo_quadro = darevuze::teste::quadro_atual(*s);
  *h = c;
  return S_OK;
}

EXPORTA HRESULT __stdcall SimConnect_Close(HANDLE h) {
  SimuladorFalso* s = sim();
  if (!s || !h) return E_FAIL;
  Trava t(*s);
  ++s->fechamentos;
  delete static_cast<Conexao*>(h);
  // The connection is freed even when this reports a failure, so the handle must not be used again
  // whatever the result.
  return s->resultado_despacho;
}

EXPORTA HRESULT __stdcall SimConnect_AddToDataDefinition(HANDLE h, DWORD definicao,
                                                         const char* variavel, const char* unidade,
                                                         DWORD tipo, float, DWORD) {
  SimuladorFalso* s = sim();
  if (!s || !h || !variavel || !unidade) return E_FAIL;
  Trava t(*s);
  auto& c = *static_cast<Conexao*>(h);
  // Counted before any refusal, because excecao stamps the message with this number.
  ++c.envio;
  c.sem_envio =
      std::strcmp(variavel, s->sem_envio[0]) == 0 || std::strcmp(variavel, s->sem_envio[1]) == 0;
  // The simulator answers later, with an exception naming this packet.
  if (tipo != sc::TIPO_FLOAT64)
    excecao(c, sc::EXCECAO_TIPO_INVALIDO, 5);
  else if (s->recusar[0] && std::strcmp(variavel, s->recusar) == 0)
    excecao(c, sc::EXCECAO_NOME_DESCONHECIDO, 3);
  else if (s->recusar[0] && std::strcmp(unidade, s->recusar) == 0)
    excecao(c, sc::EXCECAO_NOME_DESCONHECIDO, 4);
  else
    c.definicoes[definicao].push_back(Datum{variavel, unidade});
  // A refused variable also returns S_OK, but is left out of the definition, which ends up one
  // entry shorter.
  return S_OK;
}

EXPORTA HRESULT __stdcall SimConnect_RequestDataOnSimObject(HANDLE h, DWORD pedido, DWORD definicao,
                                                            DWORD objeto, DWORD periodo,
                                                            DWORD marcas, DWORD origem,
                                                            DWORD intervalo, DWORD limite) {
  SimuladorFalso* s = sim();
  if (!s || !h) return E_FAIL;
  Trava t(*s);
  auto& c = *static_cast<Conexao*>(h);
  ++c.envio;
  c.sem_envio = false;
  // Recorded before the checks below, so the test sees what was asked even when the request is
  // refused.
  ++s->pedidos;
  s->periodo = periodo;
  s->intervalo = intervalo;
  s->marcas = marcas;
  s->origem = origem;
  s->limite = limite;
  // Looking up an unknown id creates an empty definition, which the count below then includes.
  const std::vector<Datum>& def = c.definicoes[definicao];
  s->datums = static_cast<int>(def.size());
  for (std::size_t i = 0; i < def.size() && i < 32; ++i) {
    // strncpy writes no terminator when the name fills all 63 characters, hence the explicit one
    // after it.
    std::strncpy(s->datum_nomes[i], def[i].nome.c_str(), 63);
    s->datum_nomes[i][63] = '\0';
  }
  s->definicoes = static_cast<int>(c.definicoes.size());
  // Frames only (visual or simulation): the periods this adapter may use.
  if (objeto != sc::OBJETO_USUARIO ||
      (periodo != sc::PERIODO_VISUAL_FRAME && periodo != sc::PERIODO_SIM_FRAME)) {
    excecao(c, 3, 4);
    return S_OK;
  }
  // A request made at frame 40 is first answered at frame 41. Reusing a request id replaces the
  // earlier request.
  c.pedidos[pedido] = Pedido{definicao, intervalo, darevuze::teste::quadro_atual(*s) + 1};
  return S_OK;
}

EXPORTA HRESULT __stdcall SimConnect_GetNextDispatch(HANDLE h, sc::Recebido** msg, DWORD* tamanho) {
  SimuladorFalso* s = sim();
  if (!s || !h || !msg || !tamanho) return E_FAIL;
  Trava t(*s);
  auto& c = *static_cast<Conexao*>(h);
  // Leaves the queue untouched: messages already waiting come out once the result is S_OK again.
  if (s->resultado_despacho != S_OK) return s->resultado_despacho;
  if (!c.saiu) {
    // Made before the quit check, so the last frames reach the caller ahead of the quit message.
    fazer_quadros(*s, c);
    if (s->sair) {
      c.saiu = true;
      c.fila.push_back(mensagem(sc::Recebido{sizeof(sc::Recebido), 4, sc::RECV_QUIT}));
    }
  }
  if (c.fila.empty()) return sc::NADA_PENDENTE;
  Mensagem m = std::move(c.fila.front());
  c.fila.pop_front();
  if (m.quadro >= 0) s->ultimo_quadro = m.quadro;
  // The connection owns the bytes behind `*msg`; the next message handed out, or closing, releases
  // them.
  c.atual = std::move(m.bytes);
  *msg = reinterpret_cast<sc::Recebido*>(c.atual.data());
  *tamanho = static_cast<DWORD>(c.atual.size());
  return S_OK;
}

EXPORTA HRESULT __stdcall SimConnect_GetLastSentPacketID(HANDLE h, DWORD* envio) {
  SimuladorFalso* s = sim();
  if (!s || !h || !envio) return E_FAIL;
  Trava t(*s);
  const auto& c = *static_cast<Conexao*>(h);
  // The number was still used up, so an exception can name a packet whose id the caller could not
  // learn.
  if (c.sem_envio) return E_FAIL;
  *envio = c.envio;
  return S_OK;
}

#endif

// The exports have exactly the types the adapter casts them to.
static_assert(std::is_same_v<decltype(&SimConnect_Open), sc::FnOpen>);
static_assert(std::is_same_v<decltype(&SimConnect_Close), sc::FnClose>);
static_assert(std::is_same_v<decltype(&SimConnect_AddToDataDefinition), sc::FnAddToDataDefinition>);
static_assert(
    std::is_same_v<decltype(&SimConnect_RequestDataOnSimObject), sc::FnRequestDataOnSimObject>);
static_assert(std::is_same_v<decltype(&SimConnect_GetNextDispatch), sc::FnGetNextDispatch>);
static_assert(std::is_same_v<decltype(&SimConnect_GetLastSentPacketID), sc::FnGetLastSentPacketID>);
