// adpcm2pcm: raw IMA ADPCM to raw 16-bit PCM at the same rate.
#include "adpcm.h"
#include "options.h"

int main(int argc, char** argv) {
  return adpcm::RunTool({"[program] [file.adpcm] [file.pcm]", adpcm::decodeAdpcm}, argc, argv);
}
