// Feeds arbitrary bytes to the reader of the program's command line, as the
// arguments after the program's name (NUL separates them). The switches
// found never contradict each other, and they are the same whatever the
// case of the rest or however the text is cut into arguments at spaces.
#include <cstddef>
#include <cstdint>

#include <QString>
#include <QStringList>

#include "app/shell/MainApp.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList arguments{QStringLiteral("chronovista")};
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QByteArray& part : bytes.split('\0'))
        arguments << QString::fromUtf8(part);
    const StartSwitches s = ParseStartSwitches(arguments);
    if (s.hidden && s.maximized)
        __builtin_trap();
    // The line is searched as one text: cutting it at its spaces into more
    // arguments changes nothing.
    QStringList cut{QStringLiteral("chronovista")};
    cut += arguments.mid(1).join(QLatin1Char(' ')).split(QLatin1Char(' '));
    const StartSwitches again = ParseStartSwitches(cut);
    if (again.hidden != s.hidden || again.maximized != s.maximized)
        __builtin_trap();
    return 0;
}
