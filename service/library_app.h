#pragma once
// The application object of a service-object library: built at load after the two class
// factories, its start-up makes the factories reachable through DllGetClassObject.
#include "build_traits.h"

class CServiceObjectApp {
 public:
  virtual ~CServiceObjectApp() = default;
  virtual bool InitInstance();
  virtual void ExitInstance();
};

// The deliverables name their application class differently; the behaviour is the same.
class CSerivoApp : public CServiceObjectApp {};
class CParivoApp : public CServiceObjectApp {};

extern build::ApplicationClass theApp;
