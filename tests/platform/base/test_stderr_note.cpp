// What the program says on the standard error comes out as one line each,
// named after the program, whatever the text holds.
#include <string>

#include <gtest/gtest.h>

#include "platform/base/stderrnote.h"

TEST(StandardErrorNote, EachTextIsOneLineNamedAfterTheProgram)
{
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {"settings.reg could not be read", "chronovista: settings.reg could not be read\n"},
        {"", "chronovista: \n"},
        {"100% done, %s %d", "chronovista: 100% done, %s %d\n"},
        {"caf\xc3\xa9", "chronovista: caf\xc3\xa9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        plat::TellStandardError(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}
