// The suite's own output: a parameterised test reads as what it checks, not as an index and a
// byte dump, so a failing case can be found without a debugger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

TEST(TestNames, ParameterisedTestsHaveReadableNamesAndValues) {
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    int parameterised = 0;
    for (int i = 0; i < all.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (!test.value_param()) continue;
            ++parameterised;
            const std::string name = test.name();
            const std::string tail = name.substr(name.rfind('/') + 1);
            const bool onlyDigits = std::all_of(tail.begin(), tail.end(), [](unsigned char c) { return std::isdigit(c); });
            EXPECT_FALSE(onlyDigits) << suite.name() << "." << name << " has no name generator";
            EXPECT_EQ(std::string(test.value_param()).find("-byte object"), std::string::npos)
                << suite.name() << "." << name << " prints its parameter as bytes: " << test.value_param();
        }
    }
    EXPECT_GT(parameterised, 0);
}
