#pragma once
// GDI+ kept started while anything in the process uses it: the first holder starts it and the
// last one shuts it down. Take it on a working thread, never inside DllMain (start-up creates a
// thread and loads libraries under the loader lock), and never in a static object whose
// destructor would run at DLL unload.
namespace platform {

class GdiplusUse {
 public:
  GdiplusUse();
  ~GdiplusUse();
  GdiplusUse(const GdiplusUse&) = delete;
  GdiplusUse& operator=(const GdiplusUse&) = delete;

  // False when GDI+ could not start; nothing of GDI+ may be called then.
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace platform
