# Shared environment for starting the window: Qt WebEngine runs without its sandbox as root
# (CI), and without the GPU under a virtual display.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ -z "${DISPLAY:-}" ] || [ -n "${VELNOR_HEADLESS:-}" ]; then
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:-} --disable-gpu"
  VELNOR_XVFB=(xvfb-run -a -s "-screen 0 1600x1000x24")
else
  VELNOR_XVFB=()
fi
