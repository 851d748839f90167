#pragma once

// SimConnect's C interface as this program declares it: the functions taken
// from SimConnect.dll, their calling convention, and the message layouts and
// constants of the public SDK documentation. No SDK header is needed. The
// adapter (simconnect_win.cpp) and the stand-in DLL of the tests both build
// on these declarations. Windows only.
#ifdef _WIN32

#include <windows.h>

#include <array>
#include <cstddef>

namespace darevuze::fontes::simconnect {

// Messages arrive byte-packed.
#pragma pack(push, 1)
// SIMCONNECT_RECV: the head of every message.
struct Recebido {
  DWORD tamanho;  // dwSize: the whole message, in bytes
  DWORD versao;
  DWORD id;  // one of the RECV_ values below
};
// SIMCONNECT_RECV_EXCEPTION.
struct RecebidoExcecao {
  DWORD tamanho;
  DWORD versao;
  DWORD id;
  DWORD excecao;  // SIMCONNECT_EXCEPTION
  DWORD envio;    // dwSendID: the packet that caused it (SimConnect_GetLastSentPacketID)
  DWORD indice;   // parameter at fault, from 1; 0 when unknown
};
// SIMCONNECT_RECV_SIMOBJECT_DATA; the values follow, n_valores of 8 bytes each.
struct RecebidoDados {
  DWORD tamanho;
  DWORD versao;
  DWORD id;
  DWORD pedido;
  DWORD objeto;
  DWORD definicao;
  DWORD marcas;
  DWORD entrada;
  DWORD de_total;
  DWORD n_valores;  // dwDefineCount
};
#pragma pack(pop)
static_assert(sizeof(Recebido) == 12);
static_assert(sizeof(RecebidoExcecao) == 24);
static_assert(sizeof(RecebidoDados) == 40);
static_assert(offsetof(RecebidoDados, n_valores) == 36);

// SIMCONNECT_RECV_ID
inline constexpr DWORD RECV_EXCEPTION = 1;
inline constexpr DWORD RECV_OPEN = 2;
inline constexpr DWORD RECV_QUIT = 3;
inline constexpr DWORD RECV_SIMOBJECT_DATA = 8;
// SIMCONNECT_PERIOD
inline constexpr DWORD PERIODO_VISUAL_FRAME = 2;
inline constexpr DWORD PERIODO_SIM_FRAME = 3;
// SIMCONNECT_DATATYPE
inline constexpr DWORD TIPO_FLOAT64 = 4;
// SIMCONNECT_OBJECT_ID_USER
inline constexpr DWORD OBJETO_USUARIO = 0;
// SIMCONNECT_UNUSED
inline constexpr DWORD NAO_USADO = 0xFFFFFFFF;
// SIMCONNECT_EXCEPTION values named in the log.
inline constexpr DWORD EXCECAO_NOME_DESCONHECIDO = 7;  // NAME_UNRECOGNIZED
inline constexpr DWORD EXCECAO_TIPO_INVALIDO = 18;     // INVALID_DATA_TYPE

// What SimConnect_GetNextDispatch returns when no message is waiting. Any other
// failure means the connection itself is broken (the simulator crashed).
inline constexpr HRESULT NADA_PENDENTE = E_FAIL;

using FnOpen = HRESULT(__stdcall*)(HANDLE* conexao, const char* nome, HWND janela,
                                   DWORD msg_usuario, HANDLE evento, DWORD configuracao);
using FnClose = HRESULT(__stdcall*)(HANDLE conexao);
using FnAddToDataDefinition = HRESULT(__stdcall*)(HANDLE conexao, DWORD definicao,
                                                  const char* variavel, const char* unidade,
                                                  DWORD tipo, float epsilon, DWORD datum);
using FnRequestDataOnSimObject = HRESULT(__stdcall*)(HANDLE conexao, DWORD pedido, DWORD definicao,
                                                     DWORD objeto, DWORD periodo, DWORD marcas,
                                                     DWORD origem, DWORD intervalo, DWORD limite);
using FnGetNextDispatch = HRESULT(__stdcall*)(HANDLE conexao, Recebido** msg, DWORD* tamanho);
using FnGetLastSentPacketID = HRESULT(__stdcall*)(HANDLE conexao, DWORD* envio);

// Every function the adapter takes from the DLL, by exported name.
inline constexpr std::array<const char*, 6> FUNCOES{
    "SimConnect_Open",
    "SimConnect_Close",
    "SimConnect_AddToDataDefinition",
    "SimConnect_RequestDataOnSimObject",
    "SimConnect_GetNextDispatch",
    "SimConnect_GetLastSentPacketID",
};

}  // namespace darevuze::fontes::simconnect

#endif
