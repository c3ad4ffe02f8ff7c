// Finds the words of a language that is written without blanks between them. The output sentence
// is cut into regions by script, and each is rewritten: native text by the language's
// implementation. docs/formats/sentences-and-words.md tells the steps.
#pragma once

#include "fe/input/blocks/external_data.h"
#include "fe/support/dictionaries.h"
#include "fe/wordparsers/regions/region_data.h"
#include "fe/wordparsers/regions/region_handlers.h"
#include "fe/wordparsers/regions/user_words.h"

namespace kx {

class AsianParser {
 public:
  AsianParser(const ResourceBundle& rsrc, DataContainer& data)
      : rsrc_(rsrc), sentence_(rsrc, data) {}
  AsianParser(const AsianParser&) = delete;
  AsianParser& operator=(const AsianParser&) = delete;
  ~AsianParser();

  // Registers the readers of its data with `loader`, which must forget them before the parser goes.
  // The implementation must outlive the parser.
  ErrorCode ObjOpen(ObjectRef<IWparserImpl> implementation, ExternalData& loader);
  ObjectRef<IFeUdwl> user_dictionaries() const { return user_dictionaries_.ref(); }

  ErrorCode ProcessStart();
  ErrorCode ProcessEnd();

  // The sentence's markers are in order of position, behind a sync marker. Its text is left with
  // framed words, each with a MARKER_INT_WORD.
  ErrorCode NormalizeWords(const ReferenceFrame& reference);
  ErrorCode insertRegionTags();

 private:
  ErrorCode InitImplementation(ObjectRef<IWparserImpl> implementation);
  ErrorCode DescribeDictionaries(WparserDctAccess& access) const;
  ErrorCode NormalizeRegions();

  const ResourceBundle& rsrc_;
  RegionSentence sentence_;
  SharedObject<IFeUdwl> user_dictionaries_;
  Dictionaries dictionaries_;
  ObjectRef<IWparserImpl> implementation_;  // once it is initialised
  RegexInstance regex_{rsrc_};
  SymDefs symbols_{rsrc_, regex_};
  MerDefs merges_{rsrc_};
  UserWords user_words_{rsrc_, sentence_};
  RegionHandlers handlers_{sentence_};
};

}  // namespace kx
