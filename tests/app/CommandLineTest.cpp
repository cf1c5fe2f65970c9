#include <gtest/gtest.h>

#include "app/CommandLine.h"

using namespace tarvonix;

namespace {

CommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tarvonix");
    return ParseCommandLine(int(arguments.size()), arguments.data());
}

}  // namespace

TEST(CommandLine, OptionsComeBeforeTheJobs) {
    const CommandLine line = Parse(
        {"--console", "--dir", "/srv/scales", "WRITE", "1", "--console", "READ", "8", "-reverse"});
    EXPECT_TRUE(line.console);
    EXPECT_EQ(line.dir, QStringLiteral("/srv/scales"));
    EXPECT_EQ(line.jobArguments,
              (QList<QByteArray>{"WRITE", "1", "--console", "READ", "8", "-reverse"}));
}

TEST(CommandLine, ToolkitOptionsAreSkippedWithTheirValues) {
    const CommandLine line = Parse(
        {"-platform", "offscreen", "-reverse", "-style=fusion", "-style", "x", "READ", "1", "0"});
    EXPECT_TRUE(line.platformChosen);
    EXPECT_TRUE(line.error.isEmpty());
    EXPECT_EQ(line.jobArguments, (QList<QByteArray>{"READ", "1", "0"}));
}

TEST(CommandLine, AllServesEveryScale) {
    EXPECT_FALSE(Parse({"READ", "1", "0"}).all);
    EXPECT_TRUE(Parse({"--all", "READ", "1", "0"}).all);
    EXPECT_FALSE(Parse({"READ", "1", "0", "--all"}).all);
}

TEST(CommandLine, Errors) {
    EXPECT_FALSE(Parse({"--dir"}).error.isEmpty());
    EXPECT_FALSE(Parse({"--unknown"}).error.isEmpty());
    EXPECT_TRUE(Parse({"--", "--console"}).jobArguments == QList<QByteArray>{"--console"});
    EXPECT_TRUE(Parse({"\xcf\xf3\xf2\xfc"}).jobArguments.first() == QByteArray("\xcf\xf3\xf2\xfc"));
}
