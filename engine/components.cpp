// The built-in component table: the one file that knows every component.
//
// KX_LINKED(name, x, library) is a component of this library, with the entry point
// tts_kx_x_GetInterface. KX_LOADED(name, x, library) is one that only a dynamic module can provide.
#include "common/broker/builtin_components.h"

// A row declares its entry point itself, so that a component has one line here and no include.
#define KX_LINKED(name, x, library)                                          \
  {                                                                          \
    name,                                                                    \
        [](u32 version, const ObjectInterface*& table) {                     \
          ErrorCode tts_kx_##x##_GetInterface(u32, const ObjectInterface*&); \
          return tts_kx_##x##_GetInterface(version, table);                  \
        },                                                                   \
        library, #x "_GetInterface"                                          \
  }
#define KX_LOADED(name, x, library) \
  { name, nullptr, library, #x "_GetInterface" }

namespace kx {

constinit const BuiltinComponent psBrkInterfaceTable[] = {
    // Word prominence
    KX_LINKED("fe/fe_prmfx", fe_prmfx, "kx_fe.so"),
    // Voice-switch comparator
    KX_LINKED("voice_switch", voice_switch, "kx_engine.so"),
    // Languages, voices and pipelines that are installed
    KX_LINKED("compquery", compquery, "kx_engine.so"),
    // Abbreviation expansion
    KX_LINKED("fe/fe_abbrtn", fe_abbrtn, "kx_fe.so"),
    // Dictionary service
    KX_LINKED("fe/fe_dctlkp", fe_dctlkp, "kx_fe.so"),
    // From the linguistic database back to streams
    KX_LINKED("fe/fe_deinitlingdb", fe_deinitlingdb, "kx_fe.so"),
    // Rewrite-rule engine
    KX_LINKED("fe/fe_depes", fe_depes, "kx_fe.so"),
    // Cross-language phoneme mapping
    KX_LINKED("fe_clm", CLM, "kx_fe.so"),
    // Sentence-level rule pass
    KX_LOADED("fe/fe_global", fe_global, "kx_fe.so"),
    // Homograph disambiguation
    KX_LOADED("fe/fe_hmogrph", fe_hmogrph, "kx_fe.so"),
    // From streams into the linguistic database
    KX_LINKED("fe/fe_initlingdb", fe_initlingdb, "kx_fe.so"),
    // Output normalisation
    KX_LINKED("fe/fe_normout", fe_normout, "kx_fe.so"),
    // Word transcription
    KX_LINKED("fe/fe_oneword", fe_oneword, "kx_fe.so"),
    // Nested front end for another language
    KX_LINKED("fe/fe_clcml", fe_clcml, "kx_fe.so"),
    // Phrase boundaries and pauses
    KX_LINKED("fe/fe_phrasing", fe_phrasing, "kx_fe.so"),
    // Part-of-speech tagging
    KX_LOADED("fe/fe_pos", fe_pos, "kx_fe.so"),
    // Punctuation and spacing
    KX_LINKED("fe/fe_puncsptn", fe_puncsptn, "kx_fe.so"),
    // User dictionaries
    KX_LINKED("fe/fe_udwl", fe_udwl, "kx_fe.so"),
    // Mandarin prosodic words
    KX_LINKED("fe/fe_pw", fe_pw, "kx_fe.so"),
    // Arabic diacritisation
    KX_LINKED("fe/fe_araparser", fe_ara_parser, "kx_fe.so"),
    // Chinese segmentation post-processing
    KX_LINKED("fe/fe_wordseg", fe_word_seg, "kx_fe.so"),
    // Adaptation to the voice
    KX_LINKED("fe/be_adapt", be_adapt, "kx_fe.so"),
    // Document-class labelling
    KX_LINKED("fe/fe_sprop", fe_sprop, "kx_fe.so"),
    // Script and character handling
    KX_LINKED("fe/fe_unixlit", fe_unixlit, "kx_fe.so"),
    // Token normalisation
    KX_LINKED("fe/tokentn", tokentn, "kx_fe.so"),
    // URI fetch
    KX_LINKED("inetspi", inetspi, "kx_common.so"),
    // Linguistic database
    KX_LINKED("lingdb", lingdb, "kx_fe.so"),
    // Phoneme alphabets
    KX_LINKED("phonmap", phonmap, "kx_fe.so"),
    // Phoneme alphabets in markers
    KX_LOADED("phonmap/mrk", phonmapmrk, "kx_fe.so"),
    // Escape sequences and markers in the text
    KX_LINKED("pp/text_parser", pp_text_parser, "kx_fe.so"),
    // Sentence splitting
    KX_LINKED("pp/sent_parser", pp_sent_parser, "kx_fe.so"),
    // Word splitting
    KX_LINKED("pp/word_parser", pp_word_parser, "kx_fe.so"),
    // Data streams
    KX_LINKED("synthstream", synthstream, "kx_engine.so"),
    // Engine object
    KX_LINKED("tts/eng", ttseg, "kx_engine.so"),
    // Japanese word segmentation
    KX_LINKED("pp/wparser_jparser", wparserJparser, "kx_fe.so"),
    // Word segmentation by dictionary
    KX_LINKED("pp/wparser_dctmaxwords", wparserDctMaxWords, "kx_fe.so"),
    // Word segmentation by dictionary and rules
    KX_LINKED("pp/wparser_dctplusrules", wparserDctPlusRules, "kx_fe.so"),
    // Word segmentation by a graph of candidates
    KX_LINKED("pp/wparser_dag", wparserDag, "kx_fe.so"),
    // Speech coders that come as modules of their own
    KX_LOADED("quorixcoder/56swf8", qusmc_56swf8, "kx_quorixcoder_56swf8.so"),
    KX_LOADED("quorixcoder/83swf11", qusmc_83swf11, "kx_quorixcoder_83swf11.so"),
    KX_LOADED("quorixcoder/112mrf16", qusmc_112mrf16, "kx_quorixcoder_112mrf16.so"),
    KX_LOADED("quorixcoder/155mrf22", qusmc_155mrf22, "kx_quorixcoder_155mrf22.so"),
    KX_LOADED("quorixcoder/encrypt", qusmc_encrypt, "kx_quorixcoder_encrypt.so"),
    KX_LOADED("quorixcoder/vssq4", qusmc_vssq4, "kx_quorixcoder_vssq4.so"),
    KX_LOADED("quorixcoder/vssq5", qusmc_vssq5, "kx_quorixcoder_vssq5.so"),
    // Parametric back end: parameter generation
    KX_LINKED("select/bet3", select_bet3, "kx_bet3.so"),
    // Parametric back end: vocoder
    KX_LINKED("synth/bet3", synth_bet3, "kx_bet3.so"),
    // Feature extraction
    KX_LINKED("be/featextract", featextract, "kx_bet1.so"),
    // Unit selection
    KX_LINKED("uselect/bet1", uselect, "kx_bet1.so"),
    // Unit concatenation
    KX_LINKED("synth/bet1", synth, "kx_bet1.so"),
    // Coded-polyphone synthesis
    KX_LINKED("synth/bet1b", synth_bet1b, "kx_bet1b.so"),
    // Speech decoder 155mrf22
    KX_LINKED("decoder/155mrf22", qsmc_155mrf22, "kx_bet1.so"),
    // Speech decoder vssq5
    KX_LINKED("decoder/vssq5", qsmc_vssq5, "kx_bet1.so"),
    // Dictionary manager
    KX_LOADED("dcteg", dcteg, "kx_fe.so"),
    // Language identification
    KX_LINKED("fe/fe_lid", fe_lid, "kx_fe.so"),
    // Voice switch by language
    KX_LINKED("fe/fe_voice_switch", fe_voice_switch, "kx_fe.so"),
    // Audio fetch
    KX_LINKED("audiofetch", audiofetch, "kx_engine.so"),
    // Audio insertion
    KX_LINKED("audioinserter", audioinserter, "kx_engine.so"),
    // Prompt domains
    KX_LINKED("domain_mngr", domain_mngr, "kx_fe.so"),
    // Prompts
    KX_LINKED("fe/fe_prompt", fe_prompt, "kx_fe.so"),
    // Prompts by orthography
    KX_LINKED("fe/fe_promptorth", fe_promptorth, "kx_fe.so"),
    // Prompts by original orthography
    KX_LINKED("fe/fe_promptoriorth", fe_promptoriorth, "kx_fe.so"),
    // Unit speech reader
    KX_LINKED("synth_lkp", lookup, "kx_bet1.so"),
    // Pitch-mark reader
    KX_LINKED("synth_pmk_lkp", pmk_lookup, "kx_bet1.so"),
    // Coded-polyphone reader
    KX_LINKED("synth_rhelp2_lkp", rhelp2_lookup, "kx_bet1.so"),
    // Text rewriting by regular expressions
    KX_LINKED("ttt/re", ttteg, "kx_fe.so"),
    // Input transcoder
    KX_LINKED("xcoder", xcoder, "kx_fe.so"),
    // Marker positions back to the caller's text
    KX_LINKED("xcoder/mrksync", xcoder_mrksync, "kx_fe.so"),
    // Log-file writer
    KX_LINKED("logfile", logsub_logfile, "kx_common.so"),
    // The end of the table
    {.library = "kx_dummy.so"},
};

}  // namespace kx
