// Process entry of orbek. The engine lives in the subsystem libraries; the subsystems that are not
// wired in yet run as their null ports (nothing loaded, nothing drawn).
#include "core/core.h"

int main(int argc, char** argv) {
  orbek::core::EngineServices services;
  return orbek::core::process_entry(argc, argv, services);
}
