// What every headless Qt program of the tests sets: the environment before
// the application exists, the locales right after it.
#pragma once

#include <clocale>
#include <cstdlib>

#include <QLocale>

namespace testsupport {

// Before the QApplication: UTC, and the offscreen platform unless the
// caller chose one.
inline void SetHeadlessEnvironment()
{
    setenv("TZ", "UTC", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// After it: numbers in the C form and an en_US user locale.
inline void PinTestLocales()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

}  // namespace testsupport
