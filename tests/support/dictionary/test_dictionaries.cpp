#include "tests/support/dictionary/test_dictionaries.h"

#include "fe/dictionary/fe_dctlkp.h"
#include "fe/support/data_names.h"

namespace kx::test {

void InstallDictionary(TestInstall& install, const datakit::DictionaryWriter& language) {
  if (!install.params().Has(kLangCodeParameter)) {
    ASSERT_OK(install.params().ParamSetStr(kLangCodeParameter, "enu"));
  }
  const DataNames names(install.params());
  mrblstring name(install.rsrc().heap);
  ASSERT_OK(names.Build(name, {"dct/", names.language()}, {DataPrefix::kByConfiguration}));
  install.AddData(name, language.Finish());
  install.AddComponent("fe/fe_dctlkp", tts_kx_fe_dctlkp_GetInterface);
}

TestDictionaries::TestDictionaries(TestInstall& install,
                                   const datakit::DictionaryWriter& language) {
  InstallDictionary(install, language);
  EXPECT_OK(install.broker().OpenComponent("fe/fe_dctlkp", install.rsrc(), object_));
  EXPECT_OK(registration_.Open(install.rsrc(), IFeDctLkp::kObjectName,
                               {1, object_.table(), object_.handle()}));
  EXPECT_OK(view_.Open(install.rsrc()));
}

}  // namespace kx::test
