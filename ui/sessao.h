#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "flight/controle_voo.h"
#include "flight/tarefas.h"
#include "site/mensagens.h"
#include "site/site.h"

namespace darevuze::site {
class Chaveiro;
class Cofre;
}  // namespace darevuze::site

namespace darevuze::ui {

// What the window knows of the signed-in pilot: the configuration and the stored
// key, the site client, the profile with its reservations, the day's timetable,
// the airports and the last briefing. Read through the const accessors; changed
// only by the methods below, each change announced by its signal, so a page
// redraws because the state changed, not because another page called it.
// Window thread only.
class Sessao : public QObject {
  Q_OBJECT

 public:
  // Why the window went back to the login screen.
  enum class Saida {
    pedida,          // the pilot signed out
    chave_recusada,  // the site answered 401 to the stored key
    sem_chave,       // a connect found no key stored
    outro_site,      // the address is not the one the key was issued for
    sem_tls,         // the address is http:// on another machine: never called
  };
  Q_ENUM(Saida)

  // Reads the configuration (Darevuze/config.json of APPDATA). `tarefas` runs the
  // site calls; `chaveiro` is the credential store of the key.
  Sessao(voo::Tarefas tarefas, std::shared_ptr<site::Chaveiro> chaveiro, QObject* pai = nullptr);
  ~Sessao() override;

  // ---- Reading.
  const Json& cfg() const { return cfg_; }
  // What reading the configuration had to say (a damaged file set aside), for the log.
  const std::vector<std::string>& avisos_cfg() const { return avisos_cfg_; }
  // A text key of the configuration, empty when absent or not text.
  std::string cfg_texto(const char* chave) const;
  bool tem_chave() const;
  // The site client with the stored key; absent while signed out.
  const std::shared_ptr<const site::Site>& site() const { return site_; }
  // The last profile received; empty until connected and after a sign-out.
  const std::optional<site::Perfil>& perfil() const { return perfil_; }
  // The profile's reservations, in the order received.
  const std::vector<site::Reserva>& reservas() const { return reservas_; }
  // Absent until the first load.
  const std::optional<std::vector<site::VooHorario>>& voos_dia() const { return voos_dia_; }
  // Latitude and longitude by ICAO code.
  const voo::Aeroportos& aeroportos() const { return aeroportos_; }
  // City by ICAO code.
  const std::map<std::string, std::string>& aeroportos_info() const { return aeroportos_info_; }
  // ICAO codes in the order of the site's list.
  const std::vector<std::string>& ordem_aeroportos() const { return ordem_aeroportos_; }
  // The last briefing shown; absent until one is loaded.
  const std::optional<site::Briefing>& briefing() const { return briefing_; }
  site::Cofre& cofre() { return *cofre_; }
  // The session's generation: a new one begins at each sign-out or refused key
  // and whenever the connection opens with another address or key.
  unsigned geracao() const { return geracao_; }

  // Runs `tarefa` (given the current site client) as a background task. Its
  // reply is dropped when it comes after this session ended: the success handler
  // never runs, `falha` does, and an error is only logged (voo::Tarefas). So a
  // reply asked for by a pilot who left never reaches a page. Nothing runs
  // without a client.
  template <typename Tarefa, typename Sucesso>
  void chamar(Tarefa tarefa, Sucesso sucesso, std::function<void()> falha = {},
              bool quieto = false) const {
    if (!site_) return;
    tarefas_.em_thread([s = site_, tarefa = std::move(tarefa)]() mutable { return tarefa(*s); },
                       std::move(sucesso), std::move(falha), quieto,
                       [this, g = geracao_] { return g == geracao_; });
  }

  // ---- Configuration.
  // Changes a key in memory; salvar_cfg() writes it.
  void definir_cfg(const std::string& chave, Json valor);
  // Writes the configuration and hands its key to the credential store. A failure
  // goes to `erro`, and the configuration in memory stays as changed. The file is
  // written by a writer thread of its own (one write at a time, the latest
  // configuration waiting wins); the window waits for it at most
  // `espera_cfg_ms`, and a disk slower than that is said in `erro` while the
  // write goes on (its failure, if it fails, is said when it comes).
  void salvar_cfg();
  int espera_cfg_ms = 2000;
  // Looks the stored key up when the configuration holds none; `achou` runs when
  // the credential store brings a key (at once or later).
  void procurar_chave(std::function<void()> achou);

  // ---- Account.
  // Keeps the key of a sign-in and its login, writes them, and connects. The key
  // belongs to `url`, the address the sign-in went to (empty: the configured one).
  void entrar(const std::string& chave, const std::string& login, const std::string& url = "");
  // The settings' address and key, written. A key typed in (not the stored one)
  // belongs to the new address. Without one, the stored key stays only while the
  // address names the site it was issued for; otherwise it is forgotten with
  // everything of the pilot, and `saiu(outro_site)`. True when the account changed.
  bool configurar(const std::string& url, const std::string& chave);
  // The address the stored key was issued for: "chave_site", or for a
  // configuration of an older version, its own "url".
  std::string site_da_chave() const;
  // Opens the connection with the stored key and loads the profile and, while
  // none is known, the airports. Without a key: `saiu(sem_chave)` and nothing
  // else; the key never goes to another site than its own (`saiu(outro_site)`),
  // nor over http:// to another machine (`saiu(sem_tls)`).
  void conectar();
  // The site client of the stored key, replacing any earlier one; `entrou`.
  void _abrir_conexao();
  // A connect's profile: kept with its reservations, then `perfil_mudou`,
  // `reservas_mudaram` and `conectado`.
  void _conectado(const site::Perfil& perfil);
  // Forgets the key, drops the client and everything of the pilot (profile,
  // reservations, the day's timetable, the briefing); the pages keep what they
  // show until the next profile, and replies still on their way are dropped.
  // `saiu(pedida)`.
  void sair();
  // The site refused the stored key: forgets it and drops the client, the profile
  // staying as it was. `saiu(chave_recusada)`.
  void recusar_chave();
  // The profile's SimBrief user after the site stored it; empty removes it.
  void definir_simbrief(const std::string& usuario);
  void definir_voos_dia(std::vector<site::VooHorario> voos);
  void definir_briefing(site::Briefing briefing);
  // Adds a list from the site to the airports (a code seen before keeps its place).
  void acrescentar_aeroportos(const std::vector<site::Aeroporto>& lista);

 signals:
  // A connection with the stored key opened: the profile is on its way.
  void entrou();
  // A connect's profile has been kept and shown (after the two signals below).
  void conectado();
  // A connect's profile call never reached the site (no network, a refused
  // certificate...): nothing is connecting any more.
  void sem_conexao();
  // Signed out: no site client, and no key unless none was ever stored.
  void saiu(Sessao::Saida motivo);
  // The first profile call started (true), or the last one under way ended (false).
  void carregando_perfil(bool sim);
  void perfil_mudou();
  void reservas_mudaram();
  void voos_dia_mudaram();
  void aeroportos_mudaram();
  void briefing_mudou();
  // The configuration or the stored key could not be written.
  void erro(const QString& mensagem);
  // A line for the log (where the key is kept when the store does not take it).
  void aviso(const QString& mensagem);

 private:
  voo::Tarefas tarefas_;
  std::vector<std::string> avisos_cfg_;
  Json cfg_;
  struct GravadorCfg;
  std::shared_ptr<GravadorCfg> gravador_;
  std::unique_ptr<site::Cofre> cofre_;
  std::shared_ptr<const site::Site> site_;
  std::optional<site::Perfil> perfil_;
  std::vector<site::Reserva> reservas_;
  std::optional<std::vector<site::VooHorario>> voos_dia_;
  voo::Aeroportos aeroportos_;
  std::map<std::string, std::string> aeroportos_info_;
  std::vector<std::string> ordem_aeroportos_;
  std::optional<site::Briefing> briefing_;
  // Forgets the key and everything of the pilot; `saiu(motivo)`.
  void _esquecer(Saida motivo);

  int perfis_em_curso_ = 0;
  unsigned geracao_ = 0;
};

}  // namespace darevuze::ui
