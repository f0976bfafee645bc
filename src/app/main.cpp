// Process entry of orbek: the engine core runs with the ports of the subsystems that are wired in;
// the others run as their null ports (nothing loaded, nothing drawn).
#include "app/video_port.h"
#include "core/core.h"

int main(int argc, char** argv) {
  orbek::app::VideoPort video;
  orbek::core::EngineServices services;
  services.video = &video;
  return orbek::core::process_entry(argc, argv, services);
}
