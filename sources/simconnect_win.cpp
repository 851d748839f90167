// SimConnect on Windows, reached through SimConnect.dll loaded at run time from
// the program's own folder, so that the program starts (and the test flight
// runs) where the simulator is not installed. The calls and message layouts
// are those of sources/simconnect_api.h.
#ifdef _WIN32

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/caminho.h"
#include "sources/fontes.h"
#include "sources/simconnect.h"
#include "sources/simconnect_api.h"

namespace darevuze::fontes {

namespace {

namespace sc = simconnect;
namespace fs = std::filesystem;
// Ages are measured on the monotonic clock: the wall clock may jump.
using Tempo = std::chrono::steady_clock;

// A value older than this counts as missing: a simulator that hangs, or dies
// without its quit message, stops the flow of frames, and the worker must see
// incomplete readings (and reconnect after 20) instead of a frozen aircraft.
constexpr auto IDADE_MAXIMA = std::chrono::seconds(1);

// Bound on messages taken per dispatch, so that a flood cannot hold the worker.
constexpr int MAX_MENSAGENS = 10000;

constexpr DWORD DEFINICAO = 1;
constexpr DWORD PEDIDO = 1;

// The one folder SimConnect.dll is loaded from. Without it the load fails: the
// current folder is no stand-in, a decoy could wait there.
fs::path pasta_do_programa() {
  std::wstring nome(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
    if (n == 0)
      throw ErroInstalacao("Não consegui saber a pasta do programa (erro " +
                           std::to_string(GetLastError()) +
                           " do Windows), onde fica o SimConnect.dll.");
    if (n < nome.size()) {
      nome.resize(n);
      return fs::path(nome).parent_path();
    }
    nome.resize(nome.size() * 2);
  }
}

// What the pilot does about a missing or unusable library: the package does not
// carry it (it comes with the simulator's SDK), so reinstalling mends nothing.
constexpr const char* COPIE =
    "Copie para essa pasta o SimConnect.dll do SDK do simulador "
    "(SimConnect SDK\\lib\\SimConnect.dll).";

// Why SimConnect.dll, present in `pasta`, did not load, and what to do.
std::string nao_carregou(const fs::path& pasta, DWORD erro) {
  const std::string onde = "O SimConnect.dll da pasta do programa (" + utf8(pasta) + ")";
  switch (erro) {
    case ERROR_BAD_EXE_FORMAT:
      return onde + " não é a DLL de 64 bits do SDK do simulador (erro 193 do Windows). " + COPIE;
    case ERROR_MOD_NOT_FOUND:
      return onde +
             " precisa de uma DLL que falta neste Windows (erro 126 do Windows): instale o "
             "Microsoft Visual C++ Redistributable para x64, do site da Microsoft.";
    default:
      return onde + " não pôde ser carregado (erro " + std::to_string(erro) + " do Windows). " +
             COPIE;
  }
}

std::string descricao_excecao(DWORD codigo) {
  switch (codigo) {
    case sc::EXCECAO_NOME_DESCONHECIDO:
      return "nome ou unidade não reconhecidos";
    case sc::EXCECAO_TIPO_INVALIDO:
      return "tipo de dado inválido";
    default:
      return "exceção " + std::to_string(codigo);
  }
}

struct LiberarDll {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using Dll = std::unique_ptr<std::remove_pointer_t<HMODULE>, LiberarDll>;

template <typename F>
F simbolo(HMODULE dll, const char* nome) {
  FARPROC p = GetProcAddress(dll, nome);
  if (!p)
    throw ErroInstalacao(std::string("SimConnect.dll incompatível: falta ") + nome +
                         ". Copie para a pasta do programa o SimConnect.dll do SDK do simulador "
                         "(SimConnect SDK\\lib\\SimConnect.dll).");
  // Through void(*)(): the usual way to turn FARPROC into the real signature.
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

// One simulation variable of the single data definition.
struct Datum {
  std::string variavel, unidade;
  DWORD envio = 0;  // packet id of its AddToDataDefinition; 0 when unknown
  bool recusado = false;
  // A refusal named a packet that may be this one's (its id is unknown): the
  // frames say how many such variables went, not which.
  bool incerto = false;
  std::optional<double> valor;
};

class SimConnectWin final : public SimConnect {
 public:
  SimConnectWin() {
    const fs::path pasta = pasta_do_programa();
    const fs::path arquivo = pasta / L"SimConnect.dll";
    // By full path, its own dependencies from its folder or System32: a
    // SimConnect.dll in the current folder or on PATH is never the one loaded.
    dll_.reset(LoadLibraryExW(arquivo.c_str(), nullptr,
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!dll_) {
      const DWORD erro = GetLastError();
      std::error_code ec;
      if (!fs::exists(arquivo, ec))
        throw ErroInstalacao("SimConnect.dll não encontrado na pasta do programa (" + utf8(pasta) +
                             "). " + COPIE);
      throw ErroInstalacao(nao_carregou(pasta, erro));
    }
    auto open = simbolo<sc::FnOpen>(dll_.get(), "SimConnect_Open");
    close_ = simbolo<sc::FnClose>(dll_.get(), "SimConnect_Close");
    add_ = simbolo<sc::FnAddToDataDefinition>(dll_.get(), "SimConnect_AddToDataDefinition");
    request_ =
        simbolo<sc::FnRequestDataOnSimObject>(dll_.get(), "SimConnect_RequestDataOnSimObject");
    next_ = simbolo<sc::FnGetNextDispatch>(dll_.get(), "SimConnect_GetNextDispatch");
    enviado_ = simbolo<sc::FnGetLastSentPacketID>(dll_.get(), "SimConnect_GetLastSentPacketID");
    HANDLE h = nullptr;
    if (FAILED(open(&h, "Darevuze", nullptr, 0, nullptr, 0)) || !h)
      throw ErroFonte("MSFS não encontrado — o simulador está aberto?");
    h_ = h;
  }

  ~SimConnectWin() override {
    if (h_) close_(h_);
  }

  // Every variable joins one data definition, sent whole every frame, so the
  // values of a reading come from one simulator frame. The request goes out at
  // the first read, so every variable is asked for before it. The frames come
  // at the simulator's pace, which meets any `idade` its frame rate allows.
  int pedir(const std::string& variavel, const std::string& unidade,
            std::chrono::milliseconds /*idade*/) override {
    _aberta();
    if (pedido_enviado_) throw std::logic_error("SimConnect: variável pedida depois da leitura");
    Datum d;
    d.variavel = variavel;
    d.unidade = unidade;
    datums_.push_back(std::move(d));
    _adicionar(datums_.back());
    return static_cast<int>(datums_.size() - 1);
  }

  // From the snapshot of the last dispatch: every value of a reading comes from
  // the same frame, however long the reading takes.
  std::optional<double> valor(int pedido) override {
    _aberta();
    if (pedido < 0 || static_cast<std::size_t>(pedido) >= datums_.size())
      throw ErroFonte("pedido desconhecido ao SimConnect.");
    if (!encerrado_ && !despachou_) _despachar();
    if (encerrado_ || !leitura_em_ || Tempo::now() - *leitura_em_ > IDADE_MAXIMA)
      return std::nullopt;
    return leitura_[static_cast<std::size_t>(pedido)];
  }

  // Takes the simulator's news, and with them the snapshot the next values come from.
  bool encerrado() override {
    if (h_ && !encerrado_) _despachar();
    return encerrado_;
  }

  std::vector<std::string> avisos() override { return std::exchange(avisos_, {}); }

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

  void _adicionar(Datum& d) {
    if (FAILED(add_(h_, DEFINICAO, d.variavel.c_str(), d.unidade.c_str(), sc::TIPO_FLOAT64, 0.0f,
                    sc::NAO_USADO)))
      throw ErroFonte("SimConnect recusou a variável " + d.variavel + ".");
    // The simulator's refusal comes later, as an exception naming this packet.
    DWORD envio = 0;
    d.envio = SUCCEEDED(enviado_(h_, &envio)) ? envio : 0;
  }

  // Every rendered frame: the values are at most one frame old at any frame
  // rate, and rendering goes on while the simulation is paused.
  void _enviar_pedido() {
    // No flags: a "changed values only" flag sends nothing for a parked aircraft,
    // and the worker would take the silence for a stalled simulator.
    if (FAILED(request_(h_, PEDIDO, DEFINICAO, sc::OBJETO_USUARIO, sc::PERIODO_VISUAL_FRAME, 0, 0,
                        0, 0)))
      throw ErroFonte("SimConnect recusou o pedido de dados.");
    pedido_enviado_ = true;
    DWORD envio = 0;
    if (SUCCEEDED(enviado_(h_, &envio))) envio_pedido_ = envio;
  }

  // Takes every waiting message. "Nothing pending" ends the loop and, when a
  // frame came, renews the snapshot and its time: only then is the newest frame
  // known to be in hand. A drain cut at its cap leaves both as they were, so a
  // backlog of old frames after a stall never reads as fresh. Any other failure
  // is a broken connection (a simulator that crashed sends no quit message),
  // which ends the connection as a quit would.
  void _despachar() {
    if (!pedido_enviado_ && !datums_.empty()) _enviar_pedido();
    despachou_ = true;
    for (int n = 0; n < MAX_MENSAGENS; ++n) {
      sc::Recebido* msg = nullptr;
      DWORD tamanho = 0;
      const HRESULT r = next_(h_, &msg, &tamanho);
      if (r == sc::NADA_PENDENTE) {
        if (quadro_novo_) {
          quadro_novo_ = false;
          leitura_.resize(datums_.size());
          for (std::size_t i = 0; i < datums_.size(); ++i) leitura_[i] = datums_[i].valor;
          leitura_em_ = Tempo::now();
        }
        return;
      }
      if (FAILED(r)) {
        encerrado_ = true;
        return;
      }
      if (!msg) return;
      sc::Recebido cabeca;
      if (tamanho < sizeof cabeca) continue;
      std::memcpy(&cabeca, msg, sizeof cabeca);
      const auto* bytes = reinterpret_cast<const unsigned char*>(msg);
      if (cabeca.id == sc::RECV_QUIT) {
        encerrado_ = true;
        return;
      }
      if (cabeca.id == sc::RECV_EXCEPTION && tamanho >= sizeof(sc::RecebidoExcecao)) {
        sc::RecebidoExcecao e;
        std::memcpy(&e, bytes, sizeof e);
        _excecao(e);
      } else if (cabeca.id == sc::RECV_SIMOBJECT_DATA && tamanho >= sizeof(sc::RecebidoDados)) {
        _dados(bytes, tamanho);
      }
    }
  }

  void _recusar(Datum& d, DWORD excecao) {
    if (!d.recusado)
      avisos_.push_back("SimConnect recusou a variável \"" + d.variavel + "\" (" + d.unidade +
                        "): " + descricao_excecao(excecao) + ".");
    d.recusado = true;
    d.incerto = false;
    d.valor.reset();
  }

  // A refusal names the packet at fault. When its id matches no variable, the
  // variables whose ids are unknown and lie between the known ids around it are
  // the ones it may be: one is a match, several stay uncertain.
  void _excecao(const sc::RecebidoExcecao& e) {
    std::vector<Datum*> candidatos;
    if (e.envio != 0 && e.envio != envio_pedido_) {
      DWORD antes = 0;
      for (std::size_t i = 0; i < datums_.size(); ++i) {
        Datum& d = datums_[i];
        if (d.envio == e.envio) return _recusar(d, e.excecao);
        if (d.envio != 0) {
          antes = d.envio;
          continue;
        }
        // The request went after every variable.
        DWORD depois = 0;
        for (std::size_t j = i + 1; j < datums_.size() && depois == 0; ++j)
          depois = datums_[j].envio;
        if (depois == 0) depois = envio_pedido_;
        if (!d.recusado && antes < e.envio && (depois == 0 || e.envio < depois))
          candidatos.push_back(&d);
      }
    }
    if (candidatos.size() == 1) return _recusar(*candidatos.front(), e.excecao);
    for (Datum* d : candidatos) d->incerto = true;
    if (excecoes_avisadas_.insert(e.excecao).second)
      avisos_.push_back("SimConnect informou um erro: " + descricao_excecao(e.excecao) + ".");
  }

  // The frame's values, in the definition's order. A refused variable may be
  // left out of the frame or sent with a meaningless value: both are handled.
  // When uncertain refusals leave fewer values than expected, the simulator's
  // count says how many went: the values before and after the uncertain
  // stretch keep their places and the stretch reads as missing. Any other
  // count is a frame this source cannot place.
  void _dados(const unsigned char* bytes, DWORD tamanho) {
    sc::RecebidoDados d;
    std::memcpy(&d, bytes, sizeof d);
    if (d.pedido != PEDIDO || d.definicao != DEFINICAO) return;
    const std::size_t n = d.n_valores;
    if (tamanho < sizeof d + n * sizeof(double)) return;
    const unsigned char* v = bytes + sizeof d;
    auto ler = [&](std::size_t k) {
      double x;
      std::memcpy(&x, v + k * sizeof x, sizeof x);
      return x;
    };

    if (n == datums_.size()) {
      // Refused ones included, with nothing meaningful in them.
      for (std::size_t i = 0; i < n; ++i) {
        Datum& x = datums_[i];
        if (x.recusado || x.incerto)
          x.valor.reset();
        else
          x.valor = ler(i);
      }
      quadro_novo_ = true;
      return;
    }
    std::vector<Datum*> aceitos;
    for (Datum& x : datums_)
      if (!x.recusado) aceitos.push_back(&x);
    if (n == aceitos.size()) {
      for (std::size_t i = 0; i < n; ++i) aceitos[i]->valor = ler(i);
      quadro_novo_ = true;
      return;
    }
    std::size_t primeiro = aceitos.size(), ultimo = 0, incertos = 0;
    for (std::size_t i = 0; i < aceitos.size(); ++i) {
      if (!aceitos[i]->incerto) continue;
      primeiro = std::min(primeiro, i);
      ultimo = i;
      ++incertos;
    }
    if (n < aceitos.size() && aceitos.size() - n <= incertos) {
      const std::size_t depois = aceitos.size() - 1 - ultimo;
      for (std::size_t i = 0; i < primeiro; ++i) aceitos[i]->valor = ler(i);
      for (std::size_t i = primeiro; i <= ultimo; ++i) aceitos[i]->valor.reset();
      for (std::size_t k = 0; k < depois; ++k) aceitos[ultimo + 1 + k]->valor = ler(n - depois + k);
      quadro_novo_ = true;
      return;
    }
    if (!contagem_avisada_) {
      avisos_.push_back("SimConnect mandou " + std::to_string(n) + " valores por quadro; eram " +
                        std::to_string(datums_.size()) + ".");
      contagem_avisada_ = true;
    }
  }

  Dll dll_;
  HANDLE h_ = nullptr;
  sc::FnClose close_ = nullptr;
  sc::FnAddToDataDefinition add_ = nullptr;
  sc::FnRequestDataOnSimObject request_ = nullptr;
  sc::FnGetNextDispatch next_ = nullptr;
  sc::FnGetLastSentPacketID enviado_ = nullptr;

  std::vector<Datum> datums_;
  bool pedido_enviado_ = false;
  DWORD envio_pedido_ = 0;  // packet id of the data request; 0 when unknown
  bool encerrado_ = false;
  bool despachou_ = false;
  bool quadro_novo_ = false;                     // a frame came since the last snapshot
  std::vector<std::optional<double>> leitura_;   // the snapshot values are read from
  std::optional<Tempo::time_point> leitura_em_;  // when it was taken
  std::vector<std::string> avisos_;
  std::set<DWORD> excecoes_avisadas_;
  bool contagem_avisada_ = false;
};

}  // namespace

std::unique_ptr<SimConnect> abrir_simconnect() {
  return std::make_unique<SimConnectWin>();
}

std::string descrever_simconnect() {
  const fs::path arquivo = pasta_do_programa() / L"SimConnect.dll";
  std::error_code ec;
  if (!fs::exists(arquivo, ec)) return "não encontrado (" + utf8(arquivo) + ")";
  std::string r = "encontrado (" + utf8(arquivo) + ")";
  DWORD nada = 0;
  const DWORD n = ::GetFileVersionInfoSizeW(arquivo.c_str(), &nada);
  std::vector<unsigned char> dados(n);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT tam = 0;
  if (n > 0 && ::GetFileVersionInfoW(arquivo.c_str(), 0, n, dados.data()) &&
      ::VerQueryValueW(dados.data(), L"\\", reinterpret_cast<void**>(&info), &tam) && info) {
    r += ", versão " + std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
  } else {
    r += ", sem versão no arquivo";
  }
  return r;
}

}  // namespace darevuze::fontes

#endif
