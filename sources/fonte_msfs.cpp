#include "sources/fonte_msfs.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace darevuze::fontes {

namespace {

constexpr std::size_t pos(std::string_view chave) {
  for (std::size_t i = 0; i < VARS.size(); ++i)
    if (VARS[i].chave == chave) return i;
  throw std::logic_error("chave fora de VARS");
}

constexpr std::size_t LAT = pos("lat"), LON = pos("lon"), ALT = pos("alt_ft"), AGL = pos("agl_ft"),
                      IAS = pos("ias_kt"), GS = pos("gs_kt"), PROA = pos("proa"),
                      VS = pos("vs_fpm"), NO_CHAO = pos("no_chao"), FREIO = pos("freio_estac"),
                      LUZ = pos("luz_pouso"), COMB = pos("comb_lb"), TOQUE = pos("toque_fps"),
                      SLEW = pos("slew"), TAXA = pos("taxa_sim"), MOTOR1 = pos("motor1"),
                      MOTOR2 = pos("motor2"), PUSHBACK = pos("pushback");

constexpr std::array<std::size_t, ESSENCIAIS.size()> POS_ESSENCIAIS = [] {
  std::array<std::size_t, ESSENCIAIS.size()> r{};
  for (std::size_t i = 0; i < ESSENCIAIS.size(); ++i) r[i] = pos(ESSENCIAIS[i]);
  return r;
}();

// A menu or loading screen puts the aircraft at 0, 0.
constexpr double POSICAO_NULA = 0.000001;

// "3" is the pushback state meaning no pushback.
constexpr double SEM_PUSHBACK = 3;

bool booleano(const std::optional<double>& v) {
  return v && *v > 0.5;
}

// Every failure leaves as ErroFonte, so the worker handles one kind.
[[noreturn]] void relancar(const char* contexto) {
  try {
    throw;
  } catch (const ErroFonte&) {
    throw;
  } catch (const std::exception& e) {
    throw ErroFonte(std::string(contexto) + e.what());
  } catch (...) {
    throw ErroFonte(std::string(contexto) + "erro desconhecido");
  }
}

}  // namespace

FonteMSFS::FonteMSFS(AbrirSimConnect abrir, std::shared_ptr<Processos> processos)
    : abrir_(std::move(abrir)), processos_(std::move(processos)) {}

FonteMSFS::~FonteMSFS() {
  desconectar();
}

void FonteMSFS::conectar() {
  desconectar();
  std::unique_ptr<SimConnect> nova;
  try {
    nova = abrir_();
    if (!nova) throw ErroFonte("SimConnect não disponível.");
    std::array<int, VARS.size()> pedidos{};
    for (std::size_t i = 0; i < VARS.size(); ++i)
      pedidos[i] =
          nova->pedir(std::string(VARS[i].variavel), std::string(VARS[i].unidade), IDADE_PEDIDO);
    pedidos_ = pedidos;
  } catch (...) {
    // A half-registered connection is closed, not kept.
    if (nova) {
      try {
        nova->fechar();
      } catch (...) {
      }
    }
    // A simulator that runs elevated refuses a connection from a program that
    // does not, and looks closed: say which. Installation faults stay as they are.
    try {
      throw;
    } catch (const ErroInstalacao&) {
      throw;
    } catch (...) {
      if (!nova && processos_ && por_que_sem_simulador(*processos_) == SemSimulador::administrador)
        throw ErroInstalacao(SIM_ADMINISTRADOR);
    }
    relancar("falha ao conectar ao SimConnect: ");
  }
  conexao_ = std::move(nova);
}

std::optional<Amostra> FonteMSFS::ler() {
  std::array<std::optional<double>, VARS.size()> v;
  try {
    if (!conexao_ || conexao_->encerrado()) throw ErroFonte("SimConnect fechado");
    for (std::size_t i = 0; i < VARS.size(); ++i) v[i] = conexao_->valor(pedidos_[i]);
  } catch (...) {
    relancar("falha ao ler o SimConnect: ");
  }

  for (std::size_t i : POS_ESSENCIAIS)
    if (!v[i]) return std::nullopt;
  if (std::abs(*v[LAT]) < POSICAO_NULA && std::abs(*v[LON]) < POSICAO_NULA) return std::nullopt;

  Amostra a;
  a.lat = *v[LAT];
  a.lon = *v[LON];
  a.alt_ft = *v[ALT];
  a.agl_ft = *v[AGL];
  a.ias_kt = *v[IAS];
  a.gs_kt = *v[GS];
  a.proa = *v[PROA];
  a.vs_fpm = *v[VS];
  a.no_chao = booleano(v[NO_CHAO]);
  // Engines 1 and 2 only, by design: 3 and 4 are not even requested.
  a.motores = booleano(v[MOTOR1]) || booleano(v[MOTOR2]);
  a.freio_estac = booleano(v[FREIO]);
  a.luz_pouso = booleano(v[LUZ]);
  if (v[COMB]) a.combustivel_kg = *v[COMB] * LB_PARA_KG;
  // The simulator reports 0 until the first touchdown, and the sign varies.
  if (v[TOQUE] && *v[TOQUE] != 0) a.toque_fpm = -std::abs(*v[TOQUE] * 60);
  a.slew = booleano(v[SLEW]);
  a.taxa_sim = v[TAXA] && *v[TAXA] != 0 ? *v[TAXA] : 1;
  a.pushback = v[PUSHBACK] && *v[PUSHBACK] < SEM_PUSHBACK;
  return a;
}

void FonteMSFS::_colher_avisos() noexcept {
  if (!conexao_) return;
  try {
    for (std::string& a : conexao_->avisos())
      if (ja_avisados_.insert(a).second) avisos_.push_back(std::move(a));
  } catch (...) {
    // A notice lost is no reason to fail a read.
  }
}

std::vector<std::string> FonteMSFS::avisos() {
  _colher_avisos();
  return std::exchange(avisos_, {});
}

void FonteMSFS::desconectar() noexcept {
  if (!conexao_) return;
  _colher_avisos();
  try {
    conexao_->fechar();
  } catch (...) {
    // A simulator that is already gone often fails the closing; nothing to do then.
  }
  conexao_.reset();
}

}  // namespace darevuze::fontes
