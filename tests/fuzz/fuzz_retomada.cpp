// The resume record as the next start reads it: the tracker restored by de_dict
// inside the worker's construction, a few samples on top, the record saved
// again and restored once more. Nothing may crash, the counters must stay within
// the lists, and a saved record must restore to the same tracker.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/json.h"
#include "base/relogio.h"
#include "flight/voo.h"
#include "sources/fontes.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/fuzz/apoio_fuzz.h"

namespace {

using darevuze::Json;
using darevuze::fuzz::exigir;

// The worker is never started here; its source is only owned.
class FonteInerte final : public darevuze::fontes::Fonte {
 public:
  void conectar() override {}
  std::optional<darevuze::rastreio::Amostra> ler() override { return std::nullopt; }
  void desconectar() noexcept override {}
  std::string nome_sim() const override { return "TESTE"; }
};

std::shared_ptr<darevuze::voo::Voo> restaurar(const Json& registro,
                                              const darevuze::Relogio& relogio,
                                              const std::filesystem::path& arq) {
  Json info = Json::object();
  if (registro.is_object())
    if (auto it = registro.find("info"); it != registro.end()) info = *it;
  return std::make_shared<darevuze::voo::Voo>(darevuze::site::Site("http://127.0.0.1:9"), info,
                                              std::make_unique<FonteInerte>(), nullptr, registro,
                                              relogio, arq);
}

void contadores_dentro(const darevuze::voo::Voo& v) {
  exigir(v.enviados_pos >= 0 && v.enviados_pos <= static_cast<long long>(v.r.posicoes.size()),
         "enviados_pos fora da lista de posições");
  exigir(v.enviados_ev >= 0 && v.enviados_ev <= static_cast<long long>(v.r.eventos.size()),
         "enviados_ev fora da lista de eventos");
}

// The record was read whole: every key of its tracker and both counters came
// back as stored, none fell back to its initial value.
bool tudo_lido(const Json& registro, const darevuze::voo::Voo& v) {
  if (!registro.is_object()) return false;
  const auto rastreador = registro.find("rastreador");
  if (rastreador == registro.end() || !rastreador->is_object()) return false;
  const Json lido = v.r.para_dict();
  for (auto it = rastreador->begin(); it != rastreador->end(); ++it) {
    const auto l = lido.find(it.key());
    if (l == lido.end() || *l != it.value()) return false;
  }
  return registro.value("enviados_pos", Json()) == Json(v.enviados_pos) &&
         registro.value("enviados_ev", Json()) == Json(v.enviados_ev);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  static const darevuze::teste::PastaTemporaria pasta("darevuze-fuzz-retomada-");
  static const darevuze::RelogioVirtual relogio;
  const auto arq = pasta.caminho() / "voo_em_andamento.json";

  const Json registro = Json::parse(dados, dados + tamanho, nullptr, false);
  if (registro.is_discarded()) return 0;

  auto v = restaurar(registro, relogio, arq);
  contadores_dentro(*v);
  if (tudo_lido(registro, *v)) darevuze::fuzz::marcar_aceita();

  // The worker goes on from the stored previous sample, on the ground and then
  // airborne, as after a resume in flight.
  darevuze::rastreio::Amostra a = v->r.ult.value_or(darevuze::rastreio::Amostra{});
  for (int i = 0; i < 4; ++i) {
    a.no_chao = i < 2;
    v->r.amostra(a, 1.0);
  }
  v->r.nota_prevista();
  v->r.minutos();
  v->r.combustivel_usado();
  darevuze::json_texto(v->r.pirep("comentário"));

  v->salvar();
  v->esperar_gravacao();
  std::ifstream f(arq, std::ios::binary);
  exigir(static_cast<bool>(f), "o registro não foi gravado");
  const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const Json salvo = Json::parse(texto, nullptr, false);
  exigir(!salvo.is_discarded() && salvo.is_object(), "registro gravado não é um objeto JSON");

  auto w = restaurar(salvo, relogio, pasta.caminho() / "outro.json");
  contadores_dentro(*w);
  exigir(w->r.para_dict() == v->r.para_dict(), "o registro salvo não restaura o mesmo rastreador");
  exigir(w->enviados_pos == v->enviados_pos && w->enviados_ev == v->enviados_ev,
         "o registro salvo não restaura os mesmos contadores");
  return 0;
}
