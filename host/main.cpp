// The windowed program: one application object (host/app/application.h) for the whole run.
#include <cstdio>
#include <exception>

#include "host/app/application.h"

int main(int argc, char** argv) {
  try {
    velnor::host::Application app(argc, argv, velnor::host::AppOptions::fromEnvironment());
    return app.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Velnor failed to start: %s\n", e.what());
    return 1;
  }
}
