#include <cstdlib>
#include <iostream>

#include "app/AppOptions.h"
#include "app/DemoScene.h"
#include "platform/core/Random.h"
#include "platform/storage/DataFolder.h"

int main(int argc, char** argv) {
  ludo::app::AppOptions options;
  if (int code = ludo::app::ParseOptions(argc, argv, options); code >= 0) return code;
  ludo::Random::Global().Seed(options.seed);
  if (!options.dataDir.empty()) ludo::DataFolder::Set(options.dataDir);

  // Until the match scenes exist, the runtime demo is what the executable shows.
  return ludo::app::RunDemo(std::cout);
}
