// A DLL of ours that the dependent stand-in of SimConnect.dll imports, and that
// is never put where the loader looks.
extern "C" __declspec(dllexport) int darevuze_dll_ausente() {
  return 1;
}
