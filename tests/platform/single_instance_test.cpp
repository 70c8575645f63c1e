#include "platform/single_instance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using morlenta::SingleInstance;

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    auto first = std::make_unique<SingleInstance>(dir.path());
    EXPECT_TRUE(first->isFirst());
    EXPECT_FALSE(SingleInstance(dir.path()).isFirst());
    first.reset();
    // Nothing is left behind that would refuse the next start.
    EXPECT_TRUE(SingleInstance(dir.path()).isFirst());
}
