// SimConnect on Windows, reached through SimConnect.dll loaded at run time, so
// that the program starts (and the test flight runs) where the simulator is not
// installed. Only the calls and message layouts this source uses are declared.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "sources/fontes.h"
#include "sources/simconnect.h"

namespace darevuze::fontes {

namespace {

// Message layouts as the library hands them over: byte-packed.
#pragma pack(push, 1)
struct Mensagem {
  DWORD tamanho;
  DWORD versao;
  DWORD id;
};
struct MensagemDados {
  DWORD tamanho;
  DWORD versao;
  DWORD id;
  DWORD pedido;
  DWORD objeto;
  DWORD definicao;
  DWORD marcas;
  DWORD entrada;
  DWORD de_total;
  DWORD n_valores;
  // The values start here.
};
#pragma pack(pop)
static_assert(sizeof(Mensagem) == 12);
static_assert(sizeof(MensagemDados) == 40);

constexpr DWORD MSG_QUIT = 3;
constexpr DWORD MSG_SIMOBJECT_DATA = 8;
constexpr DWORD PERIODO_SIM_FRAME = 3;
constexpr DWORD TIPO_FLOAT64 = 4;
constexpr DWORD OBJETO_USUARIO = 0;
constexpr DWORD NAO_USADO = 0xFFFFFFFF;
constexpr DWORD SEM_MARCAS = 0;

// Frame rate assumed when turning a refresh age into a number of frames.
constexpr long long QUADROS_POR_S = 30;

// Bound on messages taken per read, so that a flood cannot hold the worker.
constexpr int MAX_MENSAGENS = 10000;

using FnOpen = HRESULT(__stdcall*)(HANDLE*, const char*, HWND, DWORD, HANDLE, DWORD);
using FnClose = HRESULT(__stdcall*)(HANDLE);
using FnAddToDataDefinition = HRESULT(__stdcall*)(HANDLE, DWORD, const char*, const char*,
                                                  DWORD, float, DWORD);
using FnRequestDataOnSimObject = HRESULT(__stdcall*)(HANDLE, DWORD, DWORD, DWORD, DWORD, DWORD,
                                                     DWORD, DWORD, DWORD);
using FnGetNextDispatch = HRESULT(__stdcall*)(HANDLE, Mensagem**, DWORD*);

struct LiberarDll {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using Dll = std::unique_ptr<std::remove_pointer_t<HMODULE>, LiberarDll>;

template <typename F>
F simbolo(HMODULE dll, const char* nome) {
  FARPROC p = GetProcAddress(dll, nome);
  if (!p) throw ErroFonte(std::string("SimConnect.dll incompatível: falta ") + nome + ".");
  // Through void(*)(): the usual way to turn FARPROC into the real signature.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

class SimConnectWin final : public SimConnect {
 public:
  SimConnectWin() {
    // Application folder and System32 only: never the current folder.
    dll_.reset(LoadLibraryExW(L"SimConnect.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
    if (!dll_) throw ErroFonte("SimConnect.dll não encontrado — o MSFS está instalado?");
    auto open = simbolo<FnOpen>(dll_.get(), "SimConnect_Open");
    close_ = simbolo<FnClose>(dll_.get(), "SimConnect_Close");
    add_ = simbolo<FnAddToDataDefinition>(dll_.get(), "SimConnect_AddToDataDefinition");
    request_ = simbolo<FnRequestDataOnSimObject>(dll_.get(), "SimConnect_RequestDataOnSimObject");
    next_ = simbolo<FnGetNextDispatch>(dll_.get(), "SimConnect_GetNextDispatch");
    HANDLE h = nullptr;
    if (FAILED(open(&h, "Darevuze", nullptr, 0, nullptr, 0)) || !h)
      throw ErroFonte("MSFS não encontrado — o simulador está aberto?");
    h_ = h;
  }

  ~SimConnectWin() override {
    if (h_) close_(h_);
  }

  // Each variable gets its own data definition and request, both with the
  // same id, sent every few simulation frames whatever changed.
  int pedir(const std::string& variavel, const std::string& unidade,
            std::chrono::milliseconds idade) override {
    _aberta();
    const auto id = static_cast<DWORD>(valores_.size());
    if (FAILED(add_(h_, id, variavel.c_str(), unidade.c_str(), TIPO_FLOAT64, 0.0f, NAO_USADO)))
      throw ErroFonte("SimConnect recusou a variável " + variavel + ".");
    const long long quadros = std::max(1LL, idade.count() * QUADROS_POR_S / 1000);
    const auto intervalo = static_cast<DWORD>(quadros - 1);
    if (FAILED(request_(h_, id, id, OBJETO_USUARIO, PERIODO_SIM_FRAME, SEM_MARCAS, 0, intervalo,
                        0)))
      throw ErroFonte("SimConnect recusou o pedido de " + variavel + ".");
    valores_.emplace_back();
    return static_cast<int>(id);
  }

  std::optional<double> valor(int pedido) override {
    _aberta();
    _despachar();
    if (pedido < 0 || static_cast<std::size_t>(pedido) >= valores_.size())
      throw ErroFonte("pedido desconhecido ao SimConnect.");
    return valores_[static_cast<std::size_t>(pedido)];
  }

  bool encerrado() override {
    if (h_) _despachar();
    return encerrado_;
  }

  void fechar() override {
    if (!h_) return;
    const HRESULT r = close_(h_);
    h_ = nullptr;
    if (FAILED(r)) throw ErroFonte("erro ao fechar o SimConnect.");
  }

 private:
  void _aberta() const {
    if (!h_) throw ErroFonte("SimConnect fechado");
  }

  // Takes every waiting message into the latest-value cache. An empty queue
  // shows as a failed call, so a failure only ends the loop.
  void _despachar() {
    for (int n = 0; n < MAX_MENSAGENS; ++n) {
      Mensagem* msg = nullptr;
      DWORD tamanho = 0;
      if (FAILED(next_(h_, &msg, &tamanho)) || !msg) return;
      Mensagem cabeca;
      if (tamanho < sizeof cabeca) continue;
      std::memcpy(&cabeca, msg, sizeof cabeca);
      if (cabeca.id == MSG_QUIT) {
        encerrado_ = true;
      } else if (cabeca.id == MSG_SIMOBJECT_DATA &&
                 tamanho >= sizeof(MensagemDados) + sizeof(double)) {
        MensagemDados dados;
        std::memcpy(&dados, msg, sizeof dados);
        double v;
        std::memcpy(&v, reinterpret_cast<const char*>(msg) + sizeof(MensagemDados), sizeof v);
        if (dados.pedido < valores_.size()) valores_[dados.pedido] = v;
      }
    }
  }

  Dll dll_;
  HANDLE h_ = nullptr;
  FnClose close_ = nullptr;
  FnAddToDataDefinition add_ = nullptr;
  FnRequestDataOnSimObject request_ = nullptr;
  FnGetNextDispatch next_ = nullptr;
  std::vector<std::optional<double>> valores_;
  bool encerrado_ = false;
};

}  // namespace

std::unique_ptr<SimConnect> abrir_simconnect() { return std::make_unique<SimConnectWin>(); }

}  // namespace darevuze::fontes

#endif
