#pragma once
// The drawer's beeps go through here. When the environment variable OPOS_BEEP_RECORD names a
// file, each beep is also appended to it as "<frequency> <duration>\r\n", so that a test can see
// beeps where the sound device is silent.
namespace drawer {

void DrawerBeep(unsigned long frequencyHz, unsigned long durationMs);

}  // namespace drawer
