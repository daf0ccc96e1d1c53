#pragma once
// What the machine offers for drawing, as far as the window needs to know before it opens.
#include <filesystem>

namespace velnor::platform {

// True when OpenGL can only be emulated on the processor (no graphics device the system's
// drivers could use). There, drawing the web view through OpenGL copies every frame the page
// makes into an emulated texture and draws it again on the window's thread, tens of
// milliseconds a frame; Qt Quick's own software renderer paints the frame straight into the
// window instead. `devices` is where the system lists its graphics devices (a test gives its
// own folder).
bool openGlIsEmulated(const std::filesystem::path& devices);

// The same for this machine's own device folder.
bool openGlIsEmulated();

}  // namespace velnor::platform
