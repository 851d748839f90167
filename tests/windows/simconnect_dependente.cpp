// A SimConnect.dll that imports a DLL the loader cannot find, as one built
// against a Visual C++ runtime that the machine lacks: loading it fails with
// error 126.
extern "C" __declspec(dllimport) int darevuze_dll_ausente();

extern "C" __declspec(dllexport) int darevuze_depende() {
  return darevuze_dll_ausente();
}
