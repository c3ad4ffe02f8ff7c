// The pipeline that takes American English text to the speech of one voice.
//
//   install.AddHeader("lark", DescribePipeline({"Lark", "female", "bet3", 16000,
//                                               {"select/bet3", "synth/bet3"}}));
#pragma once

#include "datakit/header_writer.h"

namespace kx::samples {

inline constexpr char kLanguage[] = "American English";

inline constexpr std::pair<const char*, const char*> kLanguageParameters[] = {
    {"language", kLanguage},
    {"langcode", "ENU"},
    {"langietf", "en-US"},
    {"langid", "1"},
    {"langversion", "1.0.0"},
    {"fecfg", "sample"},
    {"inputmimetype", "text/plain;charset=utf-8"},
    {"tokentnmaxpcreframeblocks", "200"},
};

inline constexpr std::pair<const char*, const char*> kLanguageObjects[] = {
    {"DOMAINMNGR", "domain_mngr"},
    {"FE_DCTLKP", "fe/fe_dctlkp"},
    {"FE_DEPES", "fe/fe_depes"},
    {"PHONMAP", "phonmap"},
};

// The stages from text to word records.
inline constexpr const char* kFrontEnd[] = {
    "xcoder",           "voice_switch",     "ttt/re",         "pp/text_parser",
    "pp/sent_parser",   "pp/word_parser",   "fe/fe_unixlit",  "fe/fe_promptoriorth",
    "fe/fe_initlingdb", "fe/fe_promptorth", "fe/tokentn",     "fe/fe_abbrtn",
    "fe/fe_puncsptn",   "fe/fe_oneword",    "fe/fe_phrasing", "fe/fe_prompt",
};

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
