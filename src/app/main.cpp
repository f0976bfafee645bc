// Process entry of orbek: the engine core runs with the ports of the subsystems that are wired in;
// the others run as their null ports (nothing loaded, nothing drawn).
#include "app/engine_ports.h"

int main(int argc, char** argv) {
  auto engine = std::make_unique<orbek::app::Engine>();
  orbek::core::EngineServices services = engine->services();
  return orbek::core::process_entry(engine->core, orbek::core::Args(argv, argv + argc), services);
}
