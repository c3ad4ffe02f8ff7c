// pcm2adpcm: raw 16-bit PCM at 22050 Hz to raw IMA ADPCM at about 8 kHz.
#include "adpcm.h"
#include "options.h"

int main(int argc, char** argv) {
  return adpcm::RunTool({"[program] [file.pcm] [file.adpcm]", adpcm::codePcm}, argc, argv);
}
