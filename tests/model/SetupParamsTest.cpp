// The description's settings as start-up, the wizard and the plan read them.
#include <gtest/gtest.h>

#include <string>

#include "model/SetupParams.h"

namespace kor::test {
namespace {

TSetupParams Read(const std::string& lines) {
    TIDFTextFile file;
    EXPECT_TRUE(file.LoadFromBytes("IDF-CPS-text\r\n\r\n" + lines));
    return ReadSetupParams(file);
}

TEST(SetupParams, SettingsAreReadOnceAsTheWizardReadsThem) {
    const TSetupParams all = Read(
        "[Params]\r\nSystem name=Demo\\\r\nSystem path=C:\\Demo\\\r\nProgram Group=Demo\\\r\nCompany URL=\r\n"
        "Company Name=Maker\\\r\nLogo file=logo.bmp\r\nInstall type= 1 \r\nOnlyNewDir=1\r\nSetupType=1\r\n"
        "Version= 2.10.3 \r\n");
    EXPECT_EQ(all.SystemName, "Demo\\");  // the name is taken as written
    EXPECT_EQ(all.SystemPath, "C:\\Demo");
    EXPECT_EQ(all.ProgramGroup, "Demo");
    EXPECT_EQ(all.CompanyUrl, "");  // given and empty: no address is shown
    EXPECT_EQ(all.CompanyName, "Maker");
    EXPECT_EQ(all.LogoFile, "logo.bmp");
    EXPECT_TRUE(all.Registered);
    EXPECT_TRUE(all.OnlyNewDir);
    EXPECT_EQ(all.SetupType, 1);
    EXPECT_EQ(all.Version, "2.10.3");

    const TSetupParams none = Read("[Other]\r\nk=v\r\n");
    EXPECT_FALSE(none.SystemName || none.SystemPath || none.CompanyUrl || none.SetupType);
    EXPECT_TRUE(none.Registered);
    EXPECT_FALSE(none.OnlyNewDir);

    // An unregistered system has no setup type; a type that is no number is no setting.
    EXPECT_FALSE(Read("[Params]\r\nInstall type=0\\\r\nSetupType=1\r\n").Registered);
    EXPECT_FALSE(Read("[Params]\r\nInstall type=0\r\nSetupType=1\r\n").SetupType);
    EXPECT_FALSE(Read("[Params]\r\nSetupType=one\r\n").SetupType);
    EXPECT_FALSE(Read("[Params]\r\nOnlyNewDir=yes\r\n").OnlyNewDir);
    EXPECT_FALSE(Read("[Params]\r\nVersion= \r\n").Version);  // an empty version shows none
}

}  // namespace
}  // namespace kor::test
