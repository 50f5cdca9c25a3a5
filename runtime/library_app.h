#pragma once
// The application object of a service-object library: built at load, its start-up makes the
// library's class factories reachable through DllGetClassObject.
#include "build_traits.h"

namespace platform {
class ClassFactory;
}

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

// The library's class factories, in the order they are made reachable. The deliverable's
// composition defines them (builds/service_classes.cpp): the shell knows no service object.
struct ServiceClassList {
  platform::ClassFactory* const* factories;
  int count;
};
ServiceClassList LibraryServiceClasses();
