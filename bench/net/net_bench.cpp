// Relay latency on loopback: a message from one client through a relay server
// to a second client and back, on the network layer, against raw ENet in the
// same run (a ping-pong, and the same two-hop relay). Every host is pumped from
// this one thread without waiting (as the game's frame would, only faster), so
// each figure is transport plus processing, not frame pacing.
//
// The relay is a minimal forwarder on the layer (CmdServerEndTurn in,
// TargetSudoServerEndTurn out to the other client); the game server proper will
// do more per message.
//
//   ./build/bench/net/bench_net [rounds]      (default 5000 per measurement)
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "RelayBench.h"
#include "platform/core/Log.h"

using namespace ludo;
using namespace ludo::bench;

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;
  Log::SetEchoLevel(LogLevel::Error);
  if (enet_initialize() != 0) return 1;
  std::printf("%d round trips each, loopback, one thread, hosts pumped without waiting\n", rounds);
  // Warm up once, then measure, alternating so that machine load falls on both.
  RawPingPong(rounds / 10);
  LayerRelay(rounds / 10);
  const Figures ping = Summarise(RawPingPong(rounds));
  const Figures raw = Summarise(RawRelay(rounds));
  const Figures layer = Summarise(LayerRelay(rounds));
  Print("raw ENet ping-pong (1 hop each way)", ping);
  Print("raw ENet relay (A->S->B->S->A)", raw);
  Print("layer relay (A->S->B->S->A)", layer);
  std::printf("ratio layer relay / raw ping-pong: median %.2f, mean %.2f\n", layer.median / ping.median,
              layer.mean / ping.mean);
  std::printf("ratio layer relay / raw relay:     median %.2f, mean %.2f\n", layer.median / raw.median,
              layer.mean / raw.mean);
  return 0;
}
