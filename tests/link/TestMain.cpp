#include <gtest/gtest.h>

#include <QCoreApplication>

// Sockets and serial ports want an application object on the thread that uses them.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
