// The real dictionary service on a test's own data.
//
//   TestInstall install;
//   datakit::DictionaryWriter language;
//   language.Setting("nrpart_tn", "1")["tn"].AddFields("Dr.", {"doctor"});
//   TestDictionaries dictionaries(install, language);   // before the stages that use it
#pragma once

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

  const ObjectRef<IFeDctLkp>& service() const { return object_; }
  const Dictionaries& view() const { return view_; }

 private:
  OwnedObject<IFeDctLkp> object_;
  ObjectRegistration registration_;
  Dictionaries view_;
};

}  // namespace kx::test
