// SPDX-License-Identifier: MIT
// Every suite runs on a real QApplication on the offscreen platform, so
// windows, timers and nested event loops behave as on a desktop.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // --qt-scale-factor=S: the suite runs as on a display scaled by S.
    constexpr const char* kScale = "--qt-scale-factor=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kScale, std::strlen(kScale)) != 0) continue;
        qputenv("QT_SCALE_FACTOR", argv[i] + std::strlen(kScale));
        for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
