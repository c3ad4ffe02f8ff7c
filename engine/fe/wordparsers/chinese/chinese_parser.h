// What the two Chinese word parsers share: their settings, the way a region's chosen words are
// written out with their hexadecimal originals and alignment, spelling, and Latin characters.
#pragma once

#include "fe/wordparsers/core/implementation.h"
#include "fe/wordparsers/dictionary_words/dictionary_words.h"

namespace kx {

// The components "pp/wparser_dctmaxwords" (longest match) and "pp/wparser_dag" (heaviest path).
ErrorCode tts_kx_wparserDctMaxWords_GetInterface(u32 version, const ObjectInterface*& table);
ErrorCode tts_kx_wparserDag_GetInterface(u32 version, const ObjectInterface*& table);

// Appends a word's original characters to the string pool: each UTF-16 unit as four hexadecimal
// digits, low byte first.
ErrorCode AppendUtf16Hex(std::string_view text, StringPool& strings);

class ChineseParser : public WparserImplementation {
 public:
  static constexpr u8 kDefaultMaxWordLength = 7;

  ErrorCode ObjOpen() { return ReadMaxWordLength(); }
  ErrorCode ObjReopen() { return ReadMaxWordLength(); }
  ErrorCode Init(const WparserSetup& setup);
  ErrorCode Spell(std::string_view text, RegionEditor& region, bool alphanumeric);
  ErrorCode Latin(std::string_view character, mrblstring& replacement);

  u8 max_word_length() const { return max_word_length_; }

 protected:
  ChineseParser(const ResourceBundle& rsrc, const ModuleInfo& module)
      : WparserImplementation(rsrc, module), words_(heap(), log()) {}

  // The region's text, mapped to simplified characters. The alignment is reset.
  ErrorCode StartRegion(const NormalizeRequest& request);
  // Writes a word out. `text_position` is where its characters begin in the region's text. With
  // back-transcriptions the original is the transcription's, up to a backslash unless `whole`.
  ErrorCode WriteWord(const NormalizeRequest& request, size_t text_position,
                      std::string_view orthography, std::string_view transcription,
                      bool whole = false);
  ErrorCode AddAlignment(const NormalizeRequest& request, size_t position, bool deleted);
  // Aligns the words and replaces the region.
  ErrorCode FinishRegion(const NormalizeRequest& request);

  DictionaryWords words_;
  mrblstring text_{heap()};
  bool use_domains_ = false;

 private:
  ErrorCode ReadMaxWordLength();

  u8 max_word_length_ = 0;
  bool t2s_ = false;
};

}  // namespace kx
