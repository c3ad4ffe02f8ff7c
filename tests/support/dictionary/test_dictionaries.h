// The real dictionary service on a test's own data.
//
//   TestInstall install;
//   datakit::DictionaryWriter language;
//   language.Setting("nrpart_tn", "1")["tn"].AddFields("Dr.", {"doctor"});
//   TestDictionaries dictionaries(install, language);   // before the stages that use it
//   dictionaries.FailLookup("char", "x", code);   // from now on that look-up fails with code
#pragma once

#include <string>

#include "datakit/dictionary_writer.h"
#include "fe/support/dictionaries.h"
#include "tests/support/test_install.h"

namespace kx::test {

// Adds the language's dictionary file under the name that the parameters give now; "langcode"
// becomes "enu" unless it is set. For tests that open "fe/fe_dctlkp" themselves.
void InstallDictionary(TestInstall& install, const datakit::DictionaryWriter& language);

// Installs the file, opens the service and registers it as "FE_DCTLKP". Add other dictionary files
// ("sysdct", "lid", "voicedct/enu/<voice>") before.
class TestDictionaries {
 public:
  TestDictionaries(TestInstall& install, const datakit::DictionaryWriter& language);
  ~TestDictionaries();

  // From now on a plain look-up of `key` in `dictionary` fails with `code`; other look-ups go on.
  void FailLookup(std::string dictionary, std::string key, ErrorCode code);

  const ObjectRef<IFeDctLkp>& service() const { return object_; }
  const Dictionaries& view() const { return view_; }

 private:
  static ErrorCode FailingLookup(SafeHandle service, std::string_view name, std::string_view key,
                                 DctLkpResult& result);

  OwnedObject<IFeDctLkp> object_;
  IFeDctLkp table_;  // the service's own, but for the failing look-up
  std::string failing_dictionary_, failing_key_;
  ErrorCode failure_ = kOk;
  ObjectRegistration registration_;
  Dictionaries view_;
};

}  // namespace kx::test
