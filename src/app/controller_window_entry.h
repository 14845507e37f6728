#pragma once
// The call between the program and kodiva_controller.so (C linkage, loaded by name):
// shows a window titled windowTitle with text, the icon when iconPath is not empty, and
// the two buttons; calls openApplication(context) once it can show the window and on
// each press of "Open Application Window". Returns 1 when the window was shown and then
// closed ("Save & Quit", the close box, SIGTERM or SIGINT), 0 when it could not be shown.

extern "C" {
using RunControllerEntry = int(const char* windowTitle, const char* text, const char* iconPath,
                               void (*openApplication)(void* context), void* context);
}
