// till-backend: the local stand-in of the till's REST back-end.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app.hpp"

namespace {
// Written only by the signal handler; a volatile sig_atomic_t is the type a handler may set.
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Settings come from the arguments after the program name, plus environment variables; the
    // lookup answers none for unset names.
    settings = parseSettings(args, [](const std::string& name) -> std::optional<std::string> {
      const char* v = std::getenv(name.c_str());
      if (!v) return std::nullopt;
      return std::string(v);
    });
  } catch (const std::exception& e) {
    std::cerr << "till-backend: " << e.what() << "\n";
    // Exits with 2 for bad settings and 1 for a failure while starting or running.
    return 2;
  }
  // Handlers are set before the app starts; the loop below checks the flag every 100 ms, then
  // stops the app on SIGINT or SIGTERM.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  try {
    App app(settings);
    app.start();
    // The port is read from the app after start rather than from the settings.
    std::string host = settings.host, base = "http://" + host + ":" + std::to_string(app.port());
    std::cout << "till-backend listening on " << base << " (API " << base << "/api)" << std::endl;
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    app.stop();
  } catch (const std::exception& e) {
    std::cerr << "till-backend: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
