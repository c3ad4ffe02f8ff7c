// The pipeline that takes American English text to the speech of one voice.
//
//   install.AddHeader("lark", DescribePipeline({"Lark", "female", "bet3", 16000,
//                                               {"select/bet3", "synth/bet3"}}));
#pragma once

#include "datakit/header_writer.h"

namespace kx::samples {

struct SampleVoice {
  std::string name;  // without "_" or ".", like the model
  std::string gender;
  std::string model;
  int hertz = 0;
  std::vector<std::string> back_end;  // the stages from word records to samples
};

// The caller may add parameters and objects of the voice's own.
datakit::HeaderWriter DescribePipeline(const SampleVoice& voice);

}  // namespace kx::samples
